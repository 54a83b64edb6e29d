/*
 * Runs the open, save and folder dialogs by turning the dialog object's fields into a request for
 * the current prompter and writing the answer back into the same fields. The last choice therefore
 * becomes the next proposal unless the caller resets it. Filter positions are 1-based in the
 * fields and 0-based in requests and answers. Saving also writes the picture, so it needs one set
 * beforehand.
 */
#include "imaging/LeadDialog.h"

#include "imaging/KitErrors.h"

#include "ui/Prompter.h"

#include <QFileInfo>

namespace imaging {

namespace {

// Takes the parts two at a time: "A|*.a|B|*.b" gives two filters, and a last name without a
// pattern is dropped. Wholly empty pairs are skipped, so filter positions count only the kept
// ones.
std::vector<ui::FileFilter> ParseFilter(const QString& filter)
{
    std::vector<ui::FileFilter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
        out.push_back({parts[i].trimmed(), parts[i + 1].trimmed()});
    }
    return out;
}

// The captions set for one of the dialogs, by their caption numbers.
ui::DialogLabels Labels(const LeadDialog& d, int folder, int fileName, int fileType, int accept)
{
    return {d.DialogText(folder), d.DialogText(fileName), d.DialogText(fileType), d.DialogText(accept),
            d.DialogText(kCancelButtonText)};
}

QString BareName(const QString& path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

std::vector<SaveType> StandardSaveTypes()
{
    return {
        {QStringLiteral("BMP 24 bit"), FileType::BMP, 24, QStringLiteral("*.bmp")},
        {QStringLiteral("BMP 8 bit"), FileType::BMP, 8, QStringLiteral("*.bmp")},
        {QStringLiteral("BMP 1 bit"), FileType::BMP, 1, QStringLiteral("*.bmp")},
        {QStringLiteral("JPEG"), FileType::JPEG, 24, QStringLiteral("*.jpg")},
        {QStringLiteral("TIFF"), FileType::TIFF, 24, QStringLiteral("*.tif")},
    };
}

void LeadDialog::ShowOpenDialog(QWidget* owner)
{
    ui::FileRequest req;
    req.title = DialogTitle;
    req.filters = ParseFilter(DialogFilter);
    req.filterIndex = std::max(0, DialogFilterIndex - 1);
    req.initialFolder = DialogInitialFolder;
    req.fileName = DialogFileName;
    req.mustExist = false;  // callers report a missing file themselves
    req.owner = owner;
    req.labels = Labels(*this, kOpenFolderText, kOpenFileNameText, kOpenFileTypeText, kOpenButtonText);
    const auto answer = ui::CurrentPrompter().OpenFile(req);
    // Raised before any field is written, so a cancelled dialog keeps the earlier name, title and
    // filter position.
    if (!answer) RaiseKitError(kerr::Cancelled);
    DialogFileName = answer->path;
    fileTitle_ = answer->fileName.isEmpty() ? BareName(answer->path) : answer->fileName;
    DialogFilterIndex = answer->filterIndex + 1;
}

bool LeadDialog::ShowSaveDialog(QWidget* owner)
{
    // Checked before the dialog appears, so the operator is never asked for a name with nothing to
    // save.
    if (!savePicture_ || savePicture_->IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    ui::FileRequest req;
    req.title = DialogTitle;
    for (const SaveType& t : SaveTypes) req.filters.push_back({t.text, t.pattern});
    req.filterIndex = std::clamp(DialogFilterIndex - 1, 0, int(SaveTypes.size()) - 1);
    req.initialFolder = DialogInitialFolder;
    req.fileName = DialogFileName;
    req.mustExist = false;
    req.owner = owner;
    req.labels = Labels(*this, kSaveFolderText, kSaveFileNameText, kSaveFileTypeText, kSaveButtonText);
    const auto answer = ui::CurrentPrompter().SaveFile(req);
    if (!answer || answer->path.isEmpty()) {
        // Callers may test the name instead of the result, so the proposed name must not survive a
        // cancel.
        DialogFileName.clear();
        fileTitle_.clear();
        return false;
    }
    const int index = std::clamp(answer->filterIndex, 0, int(SaveTypes.size()) - 1);
    const SaveType& type = SaveTypes[std::size_t(index)];
    QString path = answer->path;
    // Dropping the asterisk leaves the extension: "*.jpg" turns "scan" into "scan.jpg". A suffix
    // already present stays, and the chosen entry alone decides the format.
    if (QFileInfo(path).suffix().isEmpty()) path += type.pattern.mid(1);
    SavePicture(*savePicture_, path, type.type, type.bits, JpegQuality);
    // Set only after the write, so an error raised there leaves the fields as they were.
    DialogFileName = path;
    fileTitle_ = BareName(path);
    DialogFilterIndex = index + 1;
    return true;
}

void LeadDialog::ShowFolderDialog(QWidget* owner)
{
    ui::FolderRequest req;
    req.title = DialogTitle;
    req.initialFolder = DialogInitialFolder;
    req.owner = owner;
    req.labels = Labels(*this, kFolderFolderText, kFolderChosenText, kFolderFileTypeText, kFolderButtonText);
    const auto answer = ui::CurrentPrompter().Folder(req);
    if (!answer) RaiseKitError(kerr::Cancelled);
    DialogFileName = *answer;
    fileTitle_ = BareName(*answer);
}

}  // namespace imaging
