#pragma once
// Where the scanner settings the operator chose ("Настроить", or the dialog of a scan) are
// kept for each device: section "TwainPar" of the program's settings.

#include "workspace/AppGlobals.h"

#include "imaging/scan/Scanner.h"

inline imaging::ScanSettingsPlace ScannerSettingsPlace()
{
    return {gAppName, QStringLiteral("TwainPar")};
}
