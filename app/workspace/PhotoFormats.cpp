/*
 * Holds the table of photo formats and moves it between memory and a file of fixed-size records.
 * Loading decodes the records, drops unusable ones and falls back to the built-in formats when
 * none is left, so the table is not empty afterwards. Saving rewrites the whole file from the list
 * it is given and leaves the global table alone.
 */
#include "workspace/PhotoFormats.h"

#include "core/RecordFile.h"
#include "ui/Prompter.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"

#include <QFileInfo>
#include <cmath>
#include <filesystem>

std::vector<PhotoFormatRecord> gPhotoFormats;

namespace {

PhotoFormatRecord BuiltIn(const char* name, float w, float h, std::int16_t qty, std::int16_t a, std::int16_t b,
                          std::int16_t c)
{
    PhotoFormatRecord r;
    r.Name = QString::fromLatin1(name).leftJustified(int(kPhotoFormatNameWidth), QLatin1Char(' '));
    r.Width = w;
    r.Height = h;
    r.Qty = qty;
    r.Colour = 1;
    r.Shape = 0;
    r.A = a;
    r.B = b;
    r.C = c;
    r.Reserved = 1;
    // Comes after the sizes and A, B and C are set, because both derived values are computed from
    // them.
    ComputeDerivedFields(r);
    return r;
}

// A format the program can work with: a size the format editor could have given (1 to 1000
// mm each way) and a usable proportion and eye-line factor.
bool Usable(const PhotoFormatRecord& r)
{
    // Written as "inside the range" so that a NaN read from the file fails too: every comparison
    // with NaN is false.
    const auto millimetres = [](float v) { return v >= 1.0f && v <= 1000.0f; };
    return millimetres(r.Width) && millimetres(r.Height) && std::isfinite(r.Aspect) && r.Aspect > 0 &&
           std::isfinite(r.EyeLineFactor);
}

}  // namespace

void ComputeDerivedFields(PhotoFormatRecord& r)
{
    // Height must not be zero. For the built-in 30x40 with A 4, B 20 and C 10, the aspect is 30 /
    // 40 = 0.75, the bracket is 14 and the factor is 28 / 40 = 0.7.
    r.Aspect = r.Width / r.Height;
    const int bracket = int(r.A) + int(r.B) - int(r.C);
    r.EyeLineFactor = static_cast<float>(std::abs(bracket) * 2) / r.Height;
}

std::vector<PhotoFormatRecord> BuiltInPhotoFormats()
{
    return {BuiltIn("30x40", 30, 40, 6, 4, 20, 10), BuiltIn("37x47", 37, 47, 4, 5, 24, 12),
            BuiltIn("40x60", 40, 60, 6, 6, 29, 15)};
}

std::string EncodePhotoFormat(const PhotoFormatRecord& r)
{
    // The order and widths are the file format, and DecodePhotoFormat must mirror them: 25 name
    // bytes, four floats (16), six 16-bit numbers (12) and one byte make the 54 bytes of a record.
    vt::rec::Writer w;
    w.Text(r.Name.toStdString(), kPhotoFormatNameWidth)
        .F32(r.Width)
        .F32(r.Height)
        .F32(r.Aspect)
        .I16(r.Qty)
        .I16(r.Colour)
        .I16(r.Shape)
        .I16(r.A)
        .I16(r.B)
        .I16(r.C)
        .U8(r.Reserved)
        .F32(r.EyeLineFactor);
    return w.Data();
}

PhotoFormatRecord DecodePhotoFormat(std::string_view bytes)
{
    vt::rec::Reader in(bytes);
    PhotoFormatRecord r;
    r.Name = QString::fromStdString(in.Text(kPhotoFormatNameWidth));
    r.Width = in.F32();
    r.Height = in.F32();
    // The derived fields are taken as stored, not recomputed, which is why Usable checks them as
    // well.
    r.Aspect = in.F32();
    r.Qty = in.I16();
    r.Colour = in.I16();
    r.Shape = in.I16();
    r.A = in.I16();
    r.B = in.I16();
    r.C = in.I16();
    r.Reserved = in.U8();
    r.EyeLineFactor = in.F32();
    return r;
}

QString PhotoFormatsPath() { return gAppPath + QStringLiteral("/PhFormat.str"); }

void LoadPhotoFormats()
{
    const QString path = PhotoFormatsPath();
    const bool exists = QFileInfo(path).isFile();
    std::vector<PhotoFormatRecord> loaded;
    bool readFailed = false;
    if (exists) {
        // One ShowErrors spans the whole loop: a failure ends the reading, but records already
        // added to the list stay.
        readFailed = !ShowErrors([&] {
            for (const std::string& bytes : vt::rec::ReadRecords(std::filesystem::path(path.toStdString()),
                                                                  kPhotoFormatRecordSize)) {
                PhotoFormatRecord r = DecodePhotoFormat(bytes);
                // A size or proportion no photo can have would break every use of the format.
                if (Usable(r)) loaded.push_back(std::move(r));
            }
        });
    }
    if (!loaded.empty()) {
        gPhotoFormats = std::move(loaded);
        return;
    }
    // No usable format: the file might as well be missing (a failed read was said already).
    if (!readFailed) {
        const QString q = QStringLiteral("\"");
        ui::MsgBox(QStringLiteral("Файл форматов фотографий не найден. Для его создания воспользуйтесь меню ") + q +
                       QStringLiteral("Сервис") + q + QStringLiteral("->") + q +
                       QStringLiteral("Форматы фотографий") + q + QStringLiteral("."),
                   ui::MsgButtons::OK, ui::MsgIcon::Information, QStringLiteral("Vantorel"));
    }
    gPhotoFormats = BuiltInPhotoFormats();
}

void SavePhotoFormats(const std::vector<PhotoFormatRecord>& formats)
{
    // All records are encoded in memory first, so a failure while encoding leaves the old file
    // untouched.
    std::string contents;
    for (const auto& f : formats) contents += EncodePhotoFormat(f);
    vt::rec::RewriteFile(std::filesystem::path(PhotoFormatsPath().toStdString()), contents);
}
