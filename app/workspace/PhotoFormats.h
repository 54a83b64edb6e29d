#pragma once
// The photo-format table: name, size on paper, copies per block, colour, frame shape and
// the head-position values of every kind of document photo. Loaded at start-up from
// PhFormat.str in the program folder (54-byte records); written back by the format editor.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PhotoFormatRecord {
    QString Name;              // 25 characters, blank-padded
    float Width = 0;           // mm
    float Height = 0;          // mm
    float Aspect = 0;          // Width / Height
    std::int16_t Qty = 0;      // copies in one block
    std::int16_t Colour = 0;   // 1 colour, 0 black-and-white
    std::int16_t Shape = 0;    // 0 none, 1 right corner, 2 left corner, 3 oval, 4/5 right/left quarter circle
    std::int16_t A = 0;        // mm from the frame top to the top of the face oval
    std::int16_t B = 0;        // mm height of the face oval
    std::int16_t C = 0;        // mm from the eye line down to the bottom of the oval
    std::uint8_t Reserved = 0; // 1 built-in, 0 added in the editor
    float EyeLineFactor = 0;   // 2 * |A + B - C| / Height
};

inline constexpr std::size_t kPhotoFormatRecordSize = 54;
inline constexpr std::size_t kPhotoFormatNameWidth = 25;

// The process-wide table; it holds at least one format after start-up.
extern std::vector<PhotoFormatRecord> gPhotoFormats;

// Record bytes and back (the name is padded or cut to 25 single-byte characters).
std::string EncodePhotoFormat(const PhotoFormatRecord& record);
PhotoFormatRecord DecodePhotoFormat(std::string_view bytes);

// "30x40", "37x47" and "40x60", used when the file is missing or holds no usable record.
std::vector<PhotoFormatRecord> BuiltInPhotoFormats();
// Fills Aspect and EyeLineFactor from the other fields.
void ComputeDerivedFields(PhotoFormatRecord& record);

// Path of the table: gAppPath + "/PhFormat.str".
QString PhotoFormatsPath();

// Loads gPhotoFormats from PhFormat.str. A record that is no usable format (a width or
// height outside 1 to 1000 mm, an aspect that is not a positive number, an eye-line factor
// that is no number) is skipped; a missing file, or one without a usable record, gives the
// missing-file message and the built-in formats; a read failure is shown through the
// catalogue and what was read so far is kept (the built-in formats when nothing was).
void LoadPhotoFormats();

// Writes the table through a temporary file and a rename.
void SavePhotoFormats(const std::vector<PhotoFormatRecord>& formats);
