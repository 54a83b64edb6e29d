/*
 * Hands the program folder to the camera list and the printer settings, and runs the guide prompt.
 * gAppPath has to be filled before the first two are called. The prompt is built once and reused;
 * its check box is saved at each click and read back from the settings at each showing.
 */
#include "workspace/PendingServices.h"

#include "print/PrinterModeStore.h"
#include "registry/Registry.h"
#include "settings/Settings.h"
#include "sources/ForKorvell.h"
#include "ui/Events.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The machine-wide registry hive lies in the program folder, which start-up has just
// taken (the camera library reads the list from there).
void SetSupportedCameras()
{
    // Must come before the camera call, which depends on this folder; an empty path leaves the
    // folder as it was.
    if (!gAppPath.isEmpty()) vt::reg::SetMachineFolder(gAppPath.toStdString());
    sources::SetSupportedCameras();
}

void LoadPrinterSettings()
{
    vt::print::LoadPrinterSettings(vt::print::PrinterDevMode, std::filesystem::path(gAppPath.toStdString()));
}

void PrintAnualReport(QWidget*) {}

void ShowGuidePrompt(QWidget* owner)
{
    // Becomes null if the dialog is destroyed, and the next call then builds it again.
    static QPointer<QDialog> prompt;
    if (!prompt) {
        prompt = new QDialog;
        prompt->setObjectName(QStringLiteral("frmTutorial"));
        prompt->setWindowTitle(QStringLiteral("Vantorel"));
        auto* layout = new QVBoxLayout(prompt);
        auto* text = new QLabel(QStringLiteral("Демонстрационный гид"), prompt);
        auto* chkHide = new QCheckBox(QStringLiteral("Не показывать при запуске"), prompt);
        chkHide->setObjectName(QStringLiteral("chkHide"));
        auto* ok = new QPushButton(QStringLiteral("OK"), prompt);
        ok->setObjectName(QStringLiteral("OKButton"));
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), prompt);
        cancel->setObjectName(QStringLiteral("CancelButton"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addWidget(text);
        layout->addWidget(chkHide);
        layout->addLayout(buttons);
        // Reacts to clicked, which setChecked does not emit, so filling the box below writes
        // nothing back. The choice is stored at once, and Cancel does not undo it. Despite the
        // key's name, "1" means that the box for not showing the prompt is checked.
        QObject::connect(chkHide, &QCheckBox::clicked, prompt, [chkHide] {
            settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("showTutorial"),
                                  chkHide->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        });
        QObject::connect(ok, &QPushButton::clicked, prompt, [] {
            prompt->hide();
            ui::DoEvents();
        });
        QObject::connect(cancel, &QPushButton::clicked, prompt, [] { prompt->hide(); });
    }
    // Looked up by object name because the pointer from the building block exists only in the call
    // that built the dialog.
    auto* chkHide = prompt->findChild<QCheckBox*>(QStringLiteral("chkHide"));
    const QString stored = settings::GetSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("showTutorial"),
                                                QStringLiteral("0"));
    chkHide->setChecked(stored.trimmed() == QStringLiteral("1"));
    ui::ShowModal(prompt, owner);
}
