#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace ui {

namespace {

QString DialogText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QWidget* OwnerOr(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

// The window that was active when a dialog opened is active again once it has closed, also on
// a desktop that leaves no window active after a dialog (an X server without a window
// manager); the program's own checks of the active window rely on it.
class ActivationReturn {
public:
    ActivationReturn() : active_(QApplication::activeWindow()) {}
    ~ActivationReturn()
    {
        if (!active_ || !active_->isVisible()) return;
        const QWidget* now = QApplication::activeWindow();
        if (now == nullptr || !now->isVisible()) BringToFront(active_);
    }
    ActivationReturn(const ActivationReturn&) = delete;
    ActivationReturn& operator=(const ActivationReturn&) = delete;

private:
    QPointer<QWidget> active_;
};

QString NameFilters(const std::vector<FileFilter>& filters, QStringList* each = nullptr)
{
    QStringList list;
    for (const auto& f : filters) {
        QString patterns = f.patterns;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        list << QStringLiteral("%1 (%2)").arg(f.description, patterns);
    }
    if (each) *each = list;
    return list.join(QStringLiteral(";;"));
}

void ApplyLabels(QFileDialog& dialog, const DialogLabels& labels)
{
    const std::pair<QFileDialog::DialogLabel, const QString*> each[] = {
        {QFileDialog::LookIn, &labels.lookIn},     {QFileDialog::FileName, &labels.fileName},
        {QFileDialog::FileType, &labels.fileType}, {QFileDialog::Accept, &labels.accept},
        {QFileDialog::Reject, &labels.reject}};
    for (const auto& [label, text] : each)
        if (!text->isEmpty()) dialog.setLabelText(label, *text);
    // Only the name field's caption has a field to go to in Qt's own form: the folder and
    // type captions get theirs, so that a mnemonic in them ("&Папка") works instead of
    // showing its '&'.
    const std::pair<const char*, const char*> buddies[] = {{"lookInLabel", "lookInCombo"},
                                                           {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto& [labelName, fieldName] : buddies) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(labelName));
        if (label == nullptr || label->buddy() != nullptr) continue;
        if (auto* field = dialog.findChild<QWidget*>(QLatin1String(fieldName)))
            label->setBuddy(field);
        else
            label->setText(QString(label->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
    }
}

// The captions of the system's own message boxes; Qt's defaults would be English.
QString ButtonCaption(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel: return QStringLiteral("Отмена");
    case QMessageBox::Yes: return QStringLiteral("Да");
    case QMessageBox::No: return QStringLiteral("Нет");
    case QMessageBox::Abort: return QStringLiteral("Прервать");
    case QMessageBox::Retry: return QStringLiteral("Повторить");
    case QMessageBox::Ignore: return QStringLiteral("Пропустить");
    default: return QStringLiteral("OK");
    }
}

class QtPrompter final : public Prompter {
public:
    MsgResult Message(const MessageRequest& r) override
    {
        const ActivationReturn back;
        QMessageBox box(OwnerOr(r.owner));
        box.setWindowTitle(r.title);
        box.setText(DialogText(r.text));
        switch (r.icon) {
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::None: break;
        }
        struct B { QMessageBox::StandardButton button; MsgResult result; };
        std::vector<B> set;
        switch (r.buttons) {
        case MsgButtons::OK: set = {{QMessageBox::Ok, MsgResult::OK}}; break;
        case MsgButtons::OKCancel: set = {{QMessageBox::Ok, MsgResult::OK}, {QMessageBox::Cancel, MsgResult::Cancel}}; break;
        case MsgButtons::AbortRetryIgnore:
            set = {{QMessageBox::Abort, MsgResult::Abort}, {QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Ignore, MsgResult::Ignore}};
            break;
        case MsgButtons::YesNoCancel:
            set = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}, {QMessageBox::Cancel, MsgResult::Cancel}};
            break;
        case MsgButtons::YesNo: set = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}}; break;
        case MsgButtons::RetryCancel: set = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}}; break;
        }
        for (std::size_t i = 0; i < set.size(); ++i) {
            QPushButton* b = box.addButton(set[i].button);
            b->setText(ButtonCaption(set[i].button));
            if (static_cast<int>(i) + 1 == r.defaultButton) box.setDefaultButton(b);
        }
        // Qt sizes the box for its title in a plain font without the bar's buttons: a window
        // manager's bar would cut it.
        WidenLayoutForTitle(&box);
        ExecDialog(box);
        const auto clicked = box.standardButton(box.clickedButton());
        for (const auto& b : set)
            if (b.button == clicked) return b.result;
        // Closed without a button: the set's cancelling answer.
        for (const auto& b : set)
            if (b.result == MsgResult::Cancel) return MsgResult::Cancel;
        return set.back().result;
    }

    std::optional<QString> Input(const InputRequest& r) override
    {
        const ActivationReturn back;
        QInputDialog dialog(OwnerOr(r.owner));
        dialog.setWindowTitle(r.title);
        dialog.setLabelText(DialogText(r.prompt));
        dialog.setTextValue(r.defaultText);
        // Fixed, as a message box is: neither resized nor maximised.
        FixToLayout(&dialog);
        if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.textValue();
    }

    std::optional<FileAnswer> OpenFile(const FileRequest& r) override { return File(r, false); }
    std::optional<FileAnswer> SaveFile(const FileRequest& r) override { return File(r, true); }

    std::optional<QString> Folder(const FolderRequest& r) override
    {
        const ActivationReturn back;
        QFileDialog dialog(OwnerOr(r.owner), r.title, r.initialFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setViewMode(QFileDialog::List);
        dialog.setFileMode(QFileDialog::Directory);
        ApplyLabels(dialog, r.labels);
        if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString dir = dialog.selectedFiles().first();
        if (dir.isEmpty()) return std::nullopt;
        return dir;
    }

    std::optional<long> Colour(long initial, QWidget* owner) override
    {
        const QColor start(int(initial & 255), int((initial >> 8) & 255), int((initial >> 16) & 255));
        const ActivationReturn back;
        QColorDialog dialog(start, OwnerOr(owner));
        dialog.setOption(QColorDialog::DontUseNativeDialog, true);
        if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
        const QColor c = dialog.selectedColor();
        if (!c.isValid()) return std::nullopt;
        return (long(c.blue()) << 16) | (long(c.green()) << 8) | long(c.red());
    }

private:
    std::optional<FileAnswer> File(const FileRequest& r, bool save)
    {
        const ActivationReturn back;
        // Without a folder of its own a save dialog opens in the pictures folder, not in the
        // folder that Qt remembers from whatever dialog the program showed last.
        const QString folder = save && r.initialFolder.isEmpty() ? DefaultSaveFolder() : r.initialFolder;
        QFileDialog dialog(OwnerOr(r.owner), r.title, folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        // Names only, as the kit's dialogs show them: the detail columns speak the system's
        // locale, not the program's language.
        dialog.setViewMode(QFileDialog::List);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : (r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
        if (save && r.mustExist) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        ApplyLabels(dialog, r.labels);
        QStringList each;
        NameFilters(r.filters, &each);
        if (!each.isEmpty()) {
            dialog.setNameFilters(each);
            if (r.filterIndex >= 0 && r.filterIndex < each.size()) dialog.selectNameFilter(each[r.filterIndex]);
        }
        if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
        if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        FileAnswer a;
        a.path = dialog.selectedFiles().first();
        a.fileName = QFileInfo(a.path).fileName();
        a.filterIndex = std::max<qsizetype>(0, each.indexOf(dialog.selectedNameFilter()));
        return a;
    }
};

}  // namespace

std::unique_ptr<Prompter> MakeQtPrompter() { return std::make_unique<QtPrompter>(); }

}  // namespace ui
