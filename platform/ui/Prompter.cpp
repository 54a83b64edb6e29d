/*
 * Keeps the one prompter of the process in a function-local slot that lookup and replacement
 * share; the short message-box call goes through that lookup.
 */
#include "ui/Prompter.h"

#include <QDir>
#include <QStandardPaths>

namespace ui {

namespace {
std::unique_ptr<Prompter>& Slot()
{
    static std::unique_ptr<Prompter> prompter;
    return prompter;
}
}  // namespace

Prompter& CurrentPrompter()
{
    auto& slot = Slot();
    if (!slot) slot = MakeQtPrompter();
    return *slot;
}

std::unique_ptr<Prompter> InstallPrompter(std::unique_ptr<Prompter> prompter)
{
    // Ownership of the old prompter passes to the caller. Installing null leaves the slot empty,
    // so the next CurrentPrompter call builds the Qt one.
    auto previous = std::move(Slot());
    Slot() = std::move(prompter);
    return previous;
}

QString DefaultSaveFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The system can report a pictures folder that was never created, hence the check on disk.
    if (!pictures.isEmpty() && QDir(pictures).exists()) return pictures;
    return QDir::homePath();
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, int defaultButton)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    r.defaultButton = defaultButton;
    return CurrentPrompter().Message(r);
}

}  // namespace ui
