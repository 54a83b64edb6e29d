#pragma once
// The imaging kit's dialogs: open, save and folder, asked through the ui::Prompter.
// Filters are written as the kit takes them: "name|pattern|name|pattern..." (patterns may
// list several with ';'). An open or folder dialog the operator cancels raises 20150; a
// cancelled save dialog saves nothing and leaves FileName() empty.

#include "imaging/Codecs.h"
#include "imaging/Picture.h"

#include <QString>

#include <map>
#include <vector>

class QWidget;

namespace imaging {

struct SaveType {
    QString text;    // the entry's text in the type list
    FileType type;
    int bits;        // bits per pixel written
    QString pattern; // "*.bmp"
};

// Caption numbers of the kit's dialogs (SetDialogText): each sets one field or button caption.
inline constexpr int kCancelButtonText = 1;
// The open dialog.
inline constexpr int kOpenButtonText = 340;
inline constexpr int kOpenFileTypeText = 348;
inline constexpr int kOpenFolderText = 349;
inline constexpr int kOpenFileNameText = 350;
// The save dialog.
inline constexpr int kSaveButtonText = 362;
inline constexpr int kSaveFileTypeText = 363;
inline constexpr int kSaveFolderText = 364;
inline constexpr int kSaveFileNameText = 365;
// The folder dialog.
inline constexpr int kFolderChosenText = 176;
inline constexpr int kFolderFolderText = 178;
inline constexpr int kFolderFileTypeText = 180;
inline constexpr int kFolderButtonText = 182;

// The five save types of the program, in order: BMP 24, 8 and 1 bit, JPEG, TIFF.
std::vector<SaveType> StandardSaveTypes();

class LeadDialog {
public:
    QString DialogTitle;
    QString DialogFilter;
    int DialogFilterIndex = 1;  // 1-based
    QString DialogInitialFolder;
    QString DialogFileName;     // proposed name in; full path of the choice out
    std::vector<SaveType> SaveTypes = StandardSaveTypes();
    int JpegQuality = 0;        // 0: the codec's default

    // The bare file name of the last choice (DialogProp19).
    const QString& FileTitle() const { return fileTitle_; }
    // The picture the save dialog writes (DialogProp11); null for none.
    void SetSavePicture(const Picture* pic) { savePicture_ = pic; }

    // Each dialog shows the captions set for it (the open dialog 1, 340, 348 to 350; the save
    // dialog 1, 362 to 365; the folder dialog 1, 176 to 182); a caption not set keeps the
    // dialog's own.
    void ShowOpenDialog(QWidget* owner);
    // Writes the picture in the chosen type (through a temporary file; the dialog asks
    // before replacing a file); returns false when cancelled.
    bool ShowSaveDialog(QWidget* owner);
    void ShowFolderDialog(QWidget* owner);

    // Button and field captions of the kit's dialogs by the kit's caption number
    // (SetDialogText); an unset number reads empty.
    void SetDialogText(int index, const QString& text) { dialogTexts_[index] = text; }
    QString DialogText(int index) const
    {
        const auto it = dialogTexts_.find(index);
        return it == dialogTexts_.end() ? QString() : it->second;
    }

private:
    QString fileTitle_;
    const Picture* savePicture_ = nullptr;
    std::map<int, QString> dialogTexts_;
};

}  // namespace imaging
