// Vantorel: preparation of identity and passport photographs.

#include "workspace/IntErrors.h"
#include "workspace/VantorelFunctions.h"
#include "ui/ComPoster.h"
#include "ui/Translations.h"

#include "imaging/scan/Scanner.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::InstallComPoster();
    // Qt's standard dialogs speak Russian like the rest of the program.
    ui::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    ShowErrors([&] { Main(CommandLineFromArguments(arguments)); });
    const int code = QApplication::exec();
    // SANE ends once every scan thread has; a scan thread still inside a device that never
    // answered ends the process here, without tearing the libraries down under it.
    imaging::EndScanningOrExit(code);
    return code;
}
