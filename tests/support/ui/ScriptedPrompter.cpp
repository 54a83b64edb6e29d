/*
 * Stands in for the user: each prompt method logs its request, takes the front expectation through
 * Take and returns the stored answer. The Expect methods fill the queue and return *this, so they
 * can be chained in the order the prompts should come. A prompt that finds no expectation of its
 * kind records a test failure and gets a cancelling answer, so the code under test carries on.
 * PrompterScope installs the prompter and checks at its end that the queue is empty.
 */
#include "ScriptedPrompter.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace vt::test {

namespace {
const char* KindName(PromptKind k)
{
    switch (k) {
    case PromptKind::Message: return "message";
    case PromptKind::Input: return "input box";
    case PromptKind::OpenFile: return "open dialog";
    case PromptKind::SaveFile: return "save dialog";
    case PromptKind::Folder: return "folder dialog";
    case PromptKind::Colour: return "colour dialog";
    }
    return "?";
}

// Picks a result that the button set really offers: a YesNo box has no Cancel, so it gets No.
ui::MsgResult CancellingAnswer(ui::MsgButtons b)
{
    switch (b) {
    case ui::MsgButtons::OK: return ui::MsgResult::OK;
    case ui::MsgButtons::YesNo: return ui::MsgResult::No;
    case ui::MsgButtons::AbortRetryIgnore: return ui::MsgResult::Abort;
    default: return ui::MsgResult::Cancel;
    }
}
}  // namespace

ScriptedPrompter& ScriptedPrompter::ExpectMessage(ui::MsgResult answer, const QString& textContains)
{
    queue_.push_back({PromptKind::Message, textContains, answer});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectInput(std::optional<QString> answer, const QString& promptContains)
{
    queue_.push_back({PromptKind::Input, promptContains, std::move(answer)});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectOpenFile(std::optional<QString> path)
{
    queue_.push_back({PromptKind::OpenFile, {}, std::move(path)});
    return *this;
}

// `filterIndex` reaches the caller only with a path; nullopt cancels the dialog and the index is
// dropped.
ScriptedPrompter& ScriptedPrompter::ExpectSaveFile(std::optional<QString> path, int filterIndex)
{
    queue_.push_back({PromptKind::SaveFile, {}, std::move(path), filterIndex});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectFolder(std::optional<QString> path)
{
    queue_.push_back({PromptKind::Folder, {}, std::move(path)});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectColour(std::optional<long> colour)
{
    queue_.push_back({PromptKind::Colour, {}, colour});
    return *this;
}

QStringList ScriptedPrompter::MessageTexts() const
{
    QStringList out;
    for (const auto& p : log_)
        if (p.kind == PromptKind::Message) out << p.text;
    return out;
}

// Returns false and leaves `out` and the queue untouched when the queue is empty or its front is
// of another kind. A mismatched expectation therefore stays in front, meets the next prompt too,
// and counts as pending if nothing takes it.
bool ScriptedPrompter::Take(PromptKind kind, const QString& text, Expectation& out)
{
    if (queue_.empty()) {
        ADD_FAILURE() << "unexpected " << KindName(kind) << ": " << text.toStdString();
        return false;
    }
    if (queue_.front().kind != kind) {
        ADD_FAILURE() << "expected a " << KindName(queue_.front().kind) << " but got a " << KindName(kind) << ": "
                      << text.toStdString();
        return false;
    }
    // Wrong text is only reported: the expectation is still used up and its answer given, so later
    // prompts stay in step with the queue.
    if (!queue_.front().textContains.isEmpty() && !text.contains(queue_.front().textContains)) {
        ADD_FAILURE() << KindName(kind) << " \"" << text.toStdString() << "\" does not contain \""
                      << queue_.front().textContains.toStdString() << "\"";
    }
    // The move must come before pop_front, which destroys the element.
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

ui::MsgResult ScriptedPrompter::Message(const ui::MessageRequest& r)
{
    // Logged before Take, so Log() and MessageTexts() also show prompts that were not expected.
    log_.push_back({PromptKind::Message, r.title, r.text, r.icon, r.buttons, {}, r.defaultButton});
    Expectation e;
    if (!Take(PromptKind::Message, r.text, e)) return CancellingAnswer(r.buttons);
    // Take has matched the kind, and each Expect method stores the type belonging to its kind; a
    // different type would make std::get throw.
    return std::get<ui::MsgResult>(e.answer);
}

std::optional<QString> ScriptedPrompter::Input(const ui::InputRequest& r)
{
    log_.push_back({PromptKind::Input, r.title, r.prompt, ui::MsgIcon::None, ui::MsgButtons::OKCancel, {}});
    Expectation e;
    if (!Take(PromptKind::Input, r.prompt, e)) return std::nullopt;
    return std::get<std::optional<QString>>(e.answer);
}

std::optional<ui::FileAnswer> ScriptedPrompter::OpenFile(const ui::FileRequest& r)
{
    log_.push_back({PromptKind::OpenFile, r.title, r.title, ui::MsgIcon::None, ui::MsgButtons::OK, r});
    Expectation e;
    if (!Take(PromptKind::OpenFile, r.title, e)) return std::nullopt;
    const auto& path = std::get<std::optional<QString>>(e.answer);
    // An expected cancel: the expectation is consumed without a failure, unlike the nullopt above.
    if (!path) return std::nullopt;
    // The second field is the last part of the path: "/tmp/a/page.png" gives "page.png".
    return ui::FileAnswer{*path, QFileInfo(*path).fileName(), e.filterIndex};
}

std::optional<ui::FileAnswer> ScriptedPrompter::SaveFile(const ui::FileRequest& r)
{
    log_.push_back({PromptKind::SaveFile, r.title, r.title, ui::MsgIcon::None, ui::MsgButtons::OK, r});
    Expectation e;
    if (!Take(PromptKind::SaveFile, r.title, e)) return std::nullopt;
    const auto& path = std::get<std::optional<QString>>(e.answer);
    if (!path) return std::nullopt;
    return ui::FileAnswer{*path, QFileInfo(*path).fileName(), e.filterIndex};
}

// The folder request is copied into a FileRequest because RecordedPrompt has room for that type
// only.
std::optional<QString> ScriptedPrompter::Folder(const ui::FolderRequest& r)
{
    ui::FileRequest asked;
    asked.title = r.title;
    asked.initialFolder = r.initialFolder;
    asked.labels = r.labels;
    log_.push_back({PromptKind::Folder, r.title, r.title, ui::MsgIcon::None, ui::MsgButtons::OK, asked});
    Expectation e;
    if (!Take(PromptKind::Folder, r.title, e)) return std::nullopt;
    return std::get<std::optional<QString>>(e.answer);
}

std::optional<long> ScriptedPrompter::Colour(long initial, QWidget*)
{
    // The initial colour is logged as decimal text, so 255 is found in the log as "255".
    log_.push_back({PromptKind::Colour, {}, QString::number(initial), ui::MsgIcon::None, ui::MsgButtons::OK, {}});
    Expectation e;
    // No text is passed, which is fine as ExpectColour never sets a text to look for.
    if (!Take(PromptKind::Colour, {}, e)) return std::nullopt;
    return std::get<std::optional<long>>(e.answer);
}

PrompterScope::PrompterScope()
{
    auto p = std::make_unique<ScriptedPrompter>();
    // Ownership goes to InstallPrompter below; this plain pointer is kept for scripting and stays
    // usable only while the prompter is installed.
    prompter_ = p.get();
    previous_ = ui::InstallPrompter(std::move(p));
}

PrompterScope::~PrompterScope()
{
    // Checked before the previous prompter is put back, since that swap can destroy the one
    // prompter_ points to.
    if (prompter_->Pending() != 0)
        ADD_FAILURE() << prompter_->Pending() << " expected prompt(s) never came";
    ui::InstallPrompter(std::move(previous_));
}

}  // namespace vt::test
