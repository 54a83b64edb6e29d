#pragma once
// Every blocking question the program asks goes through one Prompter: message boxes, the
// input box and the file, folder and colour dialogs. The program installs the Qt one;
// tests install a scripted one, so no test can hang on a modal window.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// Answers carry the classic numbers: OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7.
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
    QString title;          // "Vantorel" unless a Part says otherwise
    QString text;           // lines separated by '\r' (shown as line breaks)
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    int defaultButton = 1;  // 1, 2 or 3: which button of the set is the default
    QWidget* owner = nullptr;
};

struct InputRequest {
    QString title;
    QString prompt;
    QString defaultText;
    QWidget* owner = nullptr;
};

// One entry of a file dialog's type list: a description and its patterns ("*.jpg;*.jpeg").
struct FileFilter {
    QString description;
    QString patterns;
};

// Captions of a file or folder dialog's fields and buttons; an empty one keeps the dialog's
// own (which speaks Russian once the translations are installed, see Translations.h).
struct DialogLabels {
    QString lookIn;    // the folder the dialog shows
    QString fileName;  // the name field (a folder dialog: the chosen folder)
    QString fileType;  // the type list
    QString accept;    // the accepting button
    QString reject;    // the cancelling button
};

struct FileRequest {
    QString title;
    std::vector<FileFilter> filters;
    int filterIndex = 0;    // 0-based entry of `filters` chosen at start
    QString initialFolder;
    QString fileName;       // proposed name (save) or preselected file (open)
    bool mustExist = true;  // open: the file must exist; save: ask before overwriting when false
    QWidget* owner = nullptr;
    DialogLabels labels;
};

struct FileAnswer {
    QString path;           // full path
    QString fileName;       // the bare name
    int filterIndex = 0;    // 0-based entry of the filter list the operator chose
};

struct FolderRequest {
    QString title;
    QString initialFolder;
    QWidget* owner = nullptr;
    DialogLabels labels;
};

// Where a save dialog opens when it has no folder of its own: the user's pictures folder,
// else the home folder (never the folder another dialog of the program last showed).
QString DefaultSaveFolder();

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual MsgResult Message(const MessageRequest& request) = 0;
    // std::nullopt when cancelled.
    virtual std::optional<QString> Input(const InputRequest& request) = 0;
    virtual std::optional<FileAnswer> OpenFile(const FileRequest& request) = 0;
    virtual std::optional<FileAnswer> SaveFile(const FileRequest& request) = 0;
    virtual std::optional<QString> Folder(const FolderRequest& request) = 0;
    // Colour as blue * 65536 + green * 256 + red; std::nullopt when cancelled.
    virtual std::optional<long> Colour(long initial, QWidget* owner) = 0;
};

// The prompter in use. Until one is installed, the Qt prompter is created on first use.
Prompter& CurrentPrompter();
// Installs a prompter and returns the previous one.
std::unique_ptr<Prompter> InstallPrompter(std::unique_ptr<Prompter> prompter);

// The Qt prompter (Qt dialogs, non-native file dialogs).
std::unique_ptr<Prompter> MakeQtPrompter();

// Short form for the common case: a message box titled "Vantorel".
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                 const QString& title = QStringLiteral("Vantorel"), int defaultButton = 1);

}  // namespace ui
