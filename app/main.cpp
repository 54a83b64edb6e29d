// Vantorel: preparation of identity and passport photographs.

#include "workspace/IntErrors.h"
#include "workspace/VantorelFunctions.h"
#include "ui/ComPoster.h"
#include "ui/Translations.h"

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
    return QApplication::exec();
}
