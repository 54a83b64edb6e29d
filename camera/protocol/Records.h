/*
 * Maps the camera's records directly onto C++ structs, so reading or writing one is a plain memory
 * copy. RecordFromBytes fills a struct from received bytes, RecordBytes exposes a struct as bytes
 * to send, and FieldText extracts text from the fixed-width arrays. The assertions after the
 * structs pin sizes and key offsets, since a changed field would shift everything behind it. No
 * value is range-checked on the way in, so code that uses a record must expect numbers without an
 * enumerator.
 */
#pragma once
// The records and enumerations that the camera sends and receives with its record
// commands. Each struct is the camera's byte layout (little-endian, no conversion).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace vt::camera {

// Fields are copied without swapping bytes; a big-endian host would read a stored 1 as 16777216.
static_assert(std::endian::native == std::endian::little, "records are the camera's little-endian layout");

// The fixed 32-bit underlying type gives each enum field exactly four bytes and lets it hold an
// unlisted number. The enums are unscoped, so enumerator names must be unique across the
// namespace.
enum QevCaptureMode : std::int32_t { QEV_CM_NORMAL = 0, QEV_CM_CONTINUOUS = 1, QEV_CM_BUFFER = 2 };

enum QevFlash : std::int32_t {
    QEV_FLASH_AUTO = 0,
    QEV_FLASH_ON = 1,
    QEV_FLASH_OFF = 2,
    QEV_FLASH_RED = 3,
    QEV_FLASH_SLOW_SYNC = 4,
};

enum QevProtect : std::int32_t { PROTECT_OFF = 0, PROTECT_ON = 1 };

// Numbering starts at 1, so a zero-filled record holds none of these values.
enum QevImageOrientation : std::int32_t {
    QEV_TOP_LEFT = 1,
    QEV_TOP_RIGHT = 2,
    QEV_BOTTOM_RIGHT = 3,
    QEV_BUTTOM_RIGHT = 4,
    QEV_LEFT_TOP = 5,
    QEV_RIGHT_TOP = 6,
    QEV_RIGHT_BUTTOM = 7,
    QEV_LEFT_BUTTOM = 8,
};

enum QevMetering : std::int32_t { QEV_METERING_SPOT = 3, QEV_METERING_PATTERN = 5 };

enum QevFlashUsed : std::int32_t { FLASH_NOT_USED = 0, FLASH_USED = 1 };

// The values jump from 6 to 255, so they cannot serve directly as an index into a table of names.
enum QevWhiteBalance : std::int32_t {
    QEV_WB_AUTO = 0,
    QEV_WB_DAYLIGHT = 1,
    QEV_WB_FLUORESCENT = 2,
    QEV_WB_TUNGSTEN = 3,
    QEV_WB_DAYLIGHT_FLUORESCENT = 4,
    QEV_WB_DAY_WHITE_FLUORESCENT = 5,
    QEV_WB_COOL_WHITE_FLUORESCENT = 6,
    QEV_WB_CLOUDY = 255,
};

// Compare these at full width: 256 cut to one byte becomes 0, which is QEV_CARD_NOT_DETECTED.
enum QevCardType : std::int32_t {
    QEV_CARD_NOT_DETECTED = 0,
    QEV_CARD_SMART_MEDIA_OFF = 1,
    QEV_CARD_SMART_MEDIA_ON = 2,
    QEV_CARD_COMPACT_FLASH = 16,
    QEV_CARD_MICRO_DRIVE = 256,
    QEV_CARD_ERROR = 255,
};

enum QevExposureMode : std::int32_t {
    QEV_EXPOSURE_MANUAL = 1,
    QEV_EXPOSURE_AUTO = 2,
    QEV_EXPOSURE_APERTURE_PRIORITY = 3,
    QEV_EXPOSURE_SHUTTER_PRIORITY = 4,
};

// Several names share a value; the order is the type library's.
enum QevResolution : std::int32_t {
    QEV_640_480_JPEG_TYPE_N = 1,
    // The H value cannot be derived by adding 1 to N: here the pair is 1 and 4, and for 2816 by
    // 2112 it is 17 and 19.
    QEV_640_480_JPEG_TYPE_H = 4,
    QEV_1024_768_JPEG_TYPE_N = 5,
    QEV_1024_768_JPEG_TYPE_H = 6,
    QEV_1280_960_JPEG_TYPE_N = 7,
    QEV_1280_960_JPEG_TYPE_H = 8,
    QEV_1368_1024_JPEG_TYPE_N = 11,
    QEV_1368_1024_JPEG_TYPE_H = 12,
    QEV_1600_1200_JPEG_TYPE_N = 9,
    QEV_1600_1200_JPEG_TYPE_H = 10,
    QEV_2048_1536_JPEG_TYPE_N = 2,
    QEV_2048_1536_JPEG_TYPE_H = 3,
    QEV_2272_1704_JPEG_TYPE_N = 13,
    QEV_2272_1704_JPEG_TYPE_H = 14,
    // These two repeat the values of 2272 by 1704. A switch with cases for both names does not
    // compile, and the number alone cannot tell which size is meant.
    QEV_2288_1712_JPEG_TYPE_N = 13,
    QEV_2288_1712_JPEG_TYPE_H = 14,
    QEV_2288_1520_JPEG_TYPE_N = 15,
    QEV_2288_1520_JPEG_TYPE_H = 16,
    QEV_2560_1920_JPEG_TYPE_N = 15,
    QEV_2560_1920_JPEG_TYPE_H = 16,
    QEV_2816_2112_JPEG_TYPE_N = 17,
    QEV_2560_1696_JPEG_TYPE_N = 17,
    QEV_2560_1696_JPEG_TYPE_H = 18,
    QEV_2816_2112_JPEG_TYPE_H = 19,
    QEV_3200_2400_JPEG_TYPE_N = 20,
    QEV_3200_2400_JPEG_TYPE_H = 21,
    QEV_640_480_TIFF = 33,
    QEV_1024_768_TIFF = 34,
    QEV_1280_960_TIFF = 35,
    // 38 also stands for the 2272 by 1704 and 2288 by 1712 TIFF names below.
    QEV_1368_1024_TIFF = 38,
    QEV_1600_1200_TIFF = 36,
    QEV_2048_1536_TIFF = 37,
    QEV_2272_1704_TIFF = 38,
    QEV_2288_1712_TIFF = 38,
    QEV_2288_1520_TIFF = 39,
    QEV_2560_1920_TIFF = 39,
    QEV_2560_1696_TIFF = 40,
    QEV_2560_1920_RAW = 49,
    QEV_1600_1200_TIFF_2 = 32,
    // 33 and 34 are also QEV_640_480_TIFF and QEV_1024_768_TIFF, so a lookup from number to name
    // has to choose between them.
    QEV_2048_1536_TIFF_2 = 33,
    QEV_2272_1704_TIFF_2 = 34,
};

// A zero-filled or shortened record leaves the denominator 0, so test it before dividing. The same
// holds for the signed form.
struct QevFraction {
    std::uint32_t nNumerator;
    std::uint32_t nDenominator;
};

struct QevSFraction {
    std::int32_t nNumerator;
    std::int32_t nDenominator;
};

// Sixteen 32-bit fields make 64 bytes. Fractions are spelled out as neighbouring numerator and
// denominator fields, whose order must be kept.
struct QevCustomValue {
    std::int32_t nFlashMode;
    std::int32_t nSpotMacro;
    std::int32_t nFocal_length_numerator;
    std::int32_t nFocal_length_denominator;
    std::int32_t nAperture_numerator;
    std::int32_t nAperture_denominator;
    std::int32_t nExposureTime;
    std::int32_t nExpoBias_numerator;
    std::int32_t nExpoBias_denominator;
    std::int32_t nFocusMode;
    std::int32_t nWhiteBalanceMode;
    std::int32_t nIsoMode;
    std::int32_t nEZoom;
    std::int32_t nFunctionMode;
    std::int32_t nResolutionMode;
    std::int32_t nProgramMode;
};

struct QevCaptureProp {
    QevCaptureMode take_mode;
    std::int32_t continuous_number;
    std::int32_t continuous_time;
    std::int32_t external_flash_mode;
    std::int32_t tp_option_1;
    std::int32_t tp_option_2;
    std::int32_t continuous_max_number;
    std::int32_t continuous_min_time;
};

struct QevCameraProp {
    QevResolution res_select;
    QevFlash flash_ctl;
    std::int32_t picture_count;
    std::int32_t remaining_count;
    std::int16_t battery_status;
    // Makes the alignment gap before the next 32-bit field a real member, so initialising the
    // struct clears it and RecordBytes does not send undetermined bytes.
    std::uint8_t padding[2];
    std::int32_t extnal_picture_count;
    std::int32_t extnal_remaining_count;
    std::int32_t extnal_m_count;
};

struct QevPictureProp {
    std::int32_t picture_size;
    std::int32_t thumbnail_size;
    std::int32_t audio_size;
    QevResolution res_select;
    QevProtect protect_mode;
    // Format it with a UTC conversion to get the camera's clock reading; a local conversion would
    // apply the zone offset a second time.
    std::int32_t time_val;  // seconds since 1970 in camera-local time
    std::int32_t picture_count;
    QevCaptureMode taken_mode;
};

struct QevPicTagProp {
    QevImageOrientation image_orientation;
    QevSFraction Exposure_Time;
    QevSFraction F_Number;
    // Twenty bytes is a multiple of four, so Exposure_Bias follows at offset 40 without padding.
    char date_time[20];
    QevSFraction Exposure_Bias;
    QevSFraction Subject_Distance;
    QevMetering metering_mode;
    QevWhiteBalance light_source;
    // Inside this struct the member hides the enumerator of the same name, which must then be
    // written with its enum or namespace.
    QevFlashUsed FLASH_USED;
    QevSFraction Focal_Length;
};

struct QevMemoryProp {
    QevCardType card_type;
    char manufacture_name[32];
    char card_name[32];
    std::int32_t memory_size;
    std::int32_t memory_free;
    std::int32_t mc_option_1;
    std::int32_t mc_option_2;
    std::int32_t mc_option_3;
};

struct QevFolderProp {
    // A name of eight characters fills the array and leaves no terminator, so read it with
    // FieldText and not as a C string.
    char folder_name[8];
    std::int32_t folder_attribution;
    std::int32_t folder_time_val;  // seconds since 1970 in camera-local time
};

struct QevExposureProp {
    QevExposureMode program_mode;
    std::int32_t aperture_number_numerator;
    std::int32_t aperture_number_denominator;
    std::int32_t Exposure_Time;
    std::int32_t em_option_1;
};

// Size alone would miss two swapped fields of equal width, so offsets are pinned as well. A new
// record needs its own assertion here.
static_assert(sizeof(QevFraction) == 8 && sizeof(QevSFraction) == 8);
static_assert(sizeof(QevCustomValue) == 64 && offsetof(QevCustomValue, nProgramMode) == 60);
static_assert(sizeof(QevCaptureProp) == 32 && offsetof(QevCaptureProp, continuous_min_time) == 28);
static_assert(sizeof(QevCameraProp) == 32 && offsetof(QevCameraProp, battery_status) == 16 &&
              offsetof(QevCameraProp, extnal_picture_count) == 20 && offsetof(QevCameraProp, extnal_m_count) == 28);
static_assert(sizeof(QevPictureProp) == 32 && offsetof(QevPictureProp, taken_mode) == 28);
static_assert(sizeof(QevPicTagProp) == 76 && offsetof(QevPicTagProp, date_time) == 20 &&
              offsetof(QevPicTagProp, Exposure_Bias) == 40 && offsetof(QevPicTagProp, metering_mode) == 56 &&
              offsetof(QevPicTagProp, Focal_Length) == 68);
static_assert(sizeof(QevMemoryProp) == 88 && offsetof(QevMemoryProp, card_name) == 36 &&
              offsetof(QevMemoryProp, memory_size) == 68 && offsetof(QevMemoryProp, mc_option_3) == 84);
static_assert(sizeof(QevFolderProp) == 16 && offsetof(QevFolderProp, folder_time_val) == 12);
static_assert(sizeof(QevExposureProp) == 20 && offsetof(QevExposureProp, em_option_1) == 16);

// A record from the camera's bytes; bytes missing at the end read as zero.
template <class Record>
Record RecordFromBytes(std::span<const std::uint8_t> bytes)
{
    // Record must be trivially copyable. Clearing comes first so a short input leaves zeros: 10
    // bytes for the 16-byte QevFolderProp fill the name and half of folder_attribution. Bytes
    // beyond the record are ignored.
    Record r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// The span points into r and owns nothing, so r must outlive its use.
template <class Record>
std::span<const std::uint8_t> RecordBytes(const Record& r)
{
    return {reinterpret_cast<const std::uint8_t*>(&r), sizeof r};
}

// A fixed-width text field: up to the first zero, at most the whole array.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    // The bound is tested before the character, so a field without a zero gives all N characters
    // and nothing past the array is read.
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

}  // namespace vt::camera
