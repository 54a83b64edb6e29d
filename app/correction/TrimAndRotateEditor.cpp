// The workspace's hand-offs to an editor: the built-in editor, which gets the photo directly
// while the workspace waits disabled, and an outside editor program, which gets it as a bitmap
// file in the Temp folder and gives it back in the same file; and the choice of that program.

#include "workspace/TrimAndRotate.h"

#include "correction/OutEditorHandOff.h"
#include "correction/editor/frmEditor.h"
#include "correction/frmOutEditorPrompt.h"

#include "imaging/KitErrors.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Process.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"
#include "workspace/frmMain.h"

#include <QFileInfo>

namespace {

const QString kNoPhoto = QStringLiteral("Отсутствует фотография, редактировать нечего");

// The folder of the system's programs, where the choice in the options starts.
const QString kProgramsFolder = QStringLiteral("/usr/bin");

// The editor choice on the workspace's file dialog; "" when the operator cancelled.
QString ChooseEditorProgram(imaging::LeadDialog& dialog, QWidget* owner, const QString& startFolder,
                            const QString& proposed)
{
    dialog.DialogTitle = QStringLiteral("Выбор внешнего редактора");
    // Programs here carry no ".exe", most of them no dot at all: "All" lists every file and
    // the list opens on it.
    dialog.DialogFilter = QStringLiteral("exe|*.exe|All|*");
    dialog.DialogFilterIndex = 2;
    dialog.DialogInitialFolder = startFolder;
    dialog.DialogFileName = proposed;
    try {
        dialog.ShowOpenDialog(owner);
    } catch (const vt::NumberedError& e) {
        if (e.Number() != imaging::kerr::Cancelled) throw;
        dialog.DialogFileName.clear();
    }
    return dialog.DialogFileName;
}

bool NamesAFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void StoreEditorProgram(const QString& path)
{
    gOutEditorExe = path;
    settings::SaveSetting(gAppName, QStringLiteral("PARAMS"), QStringLiteral("OutEditorExe"), path);
}

}  // namespace

void TrimAndRotate::BtnInEditor_Click()
{
    mnuImageInEditor_Click();
}

void TrimAndRotate::btnOutEditor_Click()
{
    mnuImageOutEditor_Click();
}

void TrimAndRotate::mnuImageInEditor_Click()
{
    if (LeadSource->Bitmap() == 0) {
        ui::MsgBox(kNoPhoto, ui::MsgButtons::OK, ui::MsgIcon::Critical);
        ui::SetMousePointer(ui::Pointer::Default);
        return;
    }
    const QPointer<TrimAndRotate> self(this);
    try {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        frmEditor& editor = LoadedEditor();
        editor.Workspace = this;
        setEnabled(false);
        // Returns when the edit ends; the editor enables the workspace again.
        editor.LoadImage(LeadSource);
    } catch (...) {
        ShowCurrentException();
        if (self) setEnabled(true);
    }
    ui::SetMousePointer(ui::Pointer::Default);
}

void TrimAndRotate::mnuOptionsOutEditor_Click()
{
    ShowErrors([&] {
        const bool known = NamesAFile(gOutEditorExe);
        const QString chosen = ChooseEditorProgram(LEADDlg1, this, known ? QString() : kProgramsFolder,
                                                   known ? gOutEditorExe : QString());
        if (!chosen.isEmpty()) StoreEditorProgram(chosen);
    });
}

void TrimAndRotate::mnuImageOutEditor_Click()
{
    // The workspace stays usable while the hand-off waits: a second one started meanwhile
    // would empty Temp under the first, so it does nothing.
    static bool running = false;
    if (running) return;
    if (LeadSource->Bitmap() == 0) {
        ui::MsgBox(kNoPhoto, ui::MsgButtons::OK, ui::MsgIcon::Critical);
        ui::SetMousePointer(ui::Pointer::Default);
        return;
    }
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    vt::correction::HandOffHooks& hooks = vt::correction::EditorHandOffHooks();
    const QPointer<TrimAndRotate> self(this);
    // The program was closed while the hand-off waited: nothing more is done.
    auto gone = [&] { return !self || self->unloaded_; };
    const QString temp = vt::correction::TempFolder();
    bool emptyTemp = false;
    try {
        // 2. The editor program.
        if (!NamesAFile(gOutEditorExe)) {
            const QString chosen = ChooseEditorProgram(LEADDlg1, this, QString(), QString());
            if (chosen.isEmpty()) return;
            StoreEditorProgram(chosen);
        }
        // 3-5. The exchange file.
        ui::SetMousePointer(ui::Pointer::Hourglass);
        const QString path = temp + QLatin1Char('/') + vt::correction::ExchangeFileName(hooks.Now());
        vt::correction::MakePrivateFolder(temp);
        ui::DoEvents();
        if (gone()) return;
        vt::correction::WriteExchangeFile(LeadSource->Picture(), path);
        // 6. Until the file is there, at most 80 times.
        for (int count = 0; !QFileInfo::exists(path);) {
            ui::DoEvents();
            hooks.Wait(250);
            if (gone()) return;
            if (++count >= 80) {
                ui::SetMousePointer(ui::Pointer::Default);
                return;
            }
        }
        // 7, 8. The tip.
        ui::SetMousePointer(ui::Pointer::Default);
        if (gOutEditorPrompt != 0) {
            QPointer<frmOutEditorPrompt> prompt = new frmOutEditorPrompt;
            ui::CentreOver(prompt, gFrmMain);
            ui::ShowModal(prompt, gFrmMain);
            delete prompt.data();
            if (gone()) return;
        }
        // 9.
        const bool wasFramed = !NotFramed;
        // 10. The editor on the file: the program and the path as its one argument.
        ui::StartProgram(gOutEditorExe, {path});
        ui::DoEvents();
        hooks.Wait(2000);
        if (gone()) return;
        // 11.
        bool saved = false;
        for (;;) {
            const ui::MsgResult answer = ui::MsgBox(QStringLiteral("Вы сохранили файл фотографии во внешнем редакторе?"),
                                                    ui::MsgButtons::YesNoCancel, ui::MsgIcon::Question);
            if (gone()) return;
            if (answer == ui::MsgResult::Yes) {
                saved = true;
                break;
            }
            if (answer != ui::MsgResult::No) break;
            ui::StartProgram(gOutEditorExe, {});
        }
        // 12, 13. The edited file becomes the photo, trimmed and shaped as before.
        if (saved && QFileInfo::exists(path)) {
            int shape = 0;
            optShapeType.ForEach([&](int i, QRadioButton* o) {
                if (o->isChecked()) shape = i;
            });
            const bool frameKept = mnuViewFrameMem->isChecked();
            if (!frameKept) mnuViewFrameMem->setChecked(true);
            const long before = LeadSource->Bitmap();
            std::int16_t noTurns = 0;
            GetPhoto(1, noTurns, false, path);
            if (gone()) return;
            mnuViewFrameMem->setChecked(frameKept);
            // A file that did not load left the photo as it was.
            if (wasFramed && LeadSource->Bitmap() != before) {
                LeadDispl_dblClick();
                if (optShapeType.Exists(shape)) SelectShapeOption(std::int16_t(shape));
            }
        }
        emptyTemp = true;
    } catch (...) {
        if (gone()) return;
        ShowCurrentException();
    }
    // 14, 15.
    if (emptyTemp) EmptyFolderFiles(temp);
    ui::SetMousePointer(ui::Pointer::Default);
}

void TrimAndRotate::UnloadEditor()
{
    if (frmEditor* editor = EditorIfLoaded()) editor->Unload();
}
