#pragma once
// A Prompter for tests: every prompt is recorded; answers come from a queue of
// expectations in order; a prompt nobody expected fails the test and is cancelled.

#include "ui/Prompter.h"

#include <deque>
#include <functional>
#include <variant>

namespace vt::test {

enum class PromptKind { Message, Input, OpenFile, SaveFile, Folder, Colour };

struct RecordedPrompt {
    PromptKind kind;
    QString title;
    QString text;  // message text, input prompt or dialog title
    ui::MsgIcon icon = ui::MsgIcon::None;
    ui::MsgButtons buttons = ui::MsgButtons::OK;
    ui::FileRequest file;  // for file dialogs (a folder dialog: its title, initial folder and labels)
    int defaultButton = 1;  // for messages: which button of the set is the default
};

class ScriptedPrompter final : public ui::Prompter {
public:
    // `textContains`: when not empty, the prompt's text must contain it.
    ScriptedPrompter& ExpectMessage(ui::MsgResult answer, const QString& textContains = {});
    ScriptedPrompter& ExpectInput(std::optional<QString> answer, const QString& promptContains = {});
    ScriptedPrompter& ExpectOpenFile(std::optional<QString> path);
    ScriptedPrompter& ExpectSaveFile(std::optional<QString> path, int filterIndex = 0);
    ScriptedPrompter& ExpectFolder(std::optional<QString> path);
    ScriptedPrompter& ExpectColour(std::optional<long> colour);

    const std::vector<RecordedPrompt>& Log() const { return log_; }
    std::size_t Pending() const { return queue_.size(); }
    // Messages shown so far (texts only), for assertions.
    QStringList MessageTexts() const;

    ui::MsgResult Message(const ui::MessageRequest& request) override;
    std::optional<QString> Input(const ui::InputRequest& request) override;
    std::optional<ui::FileAnswer> OpenFile(const ui::FileRequest& request) override;
    std::optional<ui::FileAnswer> SaveFile(const ui::FileRequest& request) override;
    std::optional<QString> Folder(const ui::FolderRequest& request) override;
    std::optional<long> Colour(long initial, QWidget* owner) override;

private:
    struct Expectation {
        PromptKind kind;
        QString textContains;
        std::variant<ui::MsgResult, std::optional<QString>, std::optional<long>> answer;
        int filterIndex = 0;
    };
    bool Take(PromptKind kind, const QString& text, Expectation& out);
    std::deque<Expectation> queue_;
    std::vector<RecordedPrompt> log_;
};

// Installs a ScriptedPrompter for a scope; at its end every expectation must have been
// used, and the previous prompter comes back.
class PrompterScope {
public:
    PrompterScope();
    ~PrompterScope();
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;
    ScriptedPrompter& operator*() { return *prompter_; }
    ScriptedPrompter* operator->() { return prompter_; }

private:
    ScriptedPrompter* prompter_;
    std::unique_ptr<ui::Prompter> previous_;
};

}  // namespace vt::test
