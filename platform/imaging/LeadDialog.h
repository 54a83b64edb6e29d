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

// Caption number of the save dialog's accept button.
inline constexpr int kSaveButtonText = 362;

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

    void ShowOpenDialog(QWidget* owner);
    // Writes the picture in the chosen type (through a temporary file; the dialog asks
    // before replacing a file); returns false when cancelled. The accept button reads
    // DialogText(kSaveButtonText) when that is set.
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
