// Where the printer and page setup window opens the print-to-file canvas window: the one
// place that connects the two windows.

#include "print/frmPrinterSetup.h"

bool frmPrinterSetup::ShowPrintToFileParams() { return false; }
