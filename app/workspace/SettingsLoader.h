#pragma once
// The settings of section "PARAMS", loaded once at start-up into process-wide variables,
// and the current adjustment profiles of section "ImAdjustment".
// Keys whose value a window keeps itself (showTutorial, AimFrameMem, FormatInd, CNTPASS...)
// are read by that window.

#include <QString>
#include <array>
#include <cstdint>

extern QString gOpenPhotoFrom;       // "OPENPHOTOFROM": 0 file dialog, 1 default file, 2 camera, 3 TWAIN
extern QString gOpenPhotoFolder;     // "OPENPHOTOFOLDER"
extern QString gOpenPhotoFileName;   // "OpenPhotoFileName"
extern std::int16_t gAutFoldOpen;    // "AutFoldOpen"
extern std::int16_t gFixRotate;      // "FIXROTATE": quarter turns 0..3
extern QString gAimingFrameType;     // "AimingFrameType": "1" oval frame, "0" rectangle
extern QString gAimingFrameColor;    // "AimingFrameColor": B*65536 + G*256 + R as text
extern QString gTwainName;           // "TwainName"
extern float gTwainPreview;          // "TwainPreview"
extern bool gColorMode;              // "pColorMode": true colour work
extern QString gSamplePathColor;     // "SamplePathColor"
extern QString gSamplePathBW;        // "SamplePathBW"
extern bool gOptimizePrint;          // "OptimizePrint"
extern QString gOutEditorExe;        // "OutEditorExe"
extern std::int16_t gOutEditorPrompt;// "OutEditorPrompt"
extern bool gPrintToFile;            // "PrintToFile"
extern QString gPrvZoom;             // "PrvZoom"
extern std::int16_t gOvalShape;      // "mOvalShape"
extern std::int16_t gOvalBlur;       // "mOvalblur"
extern float gPrintScale;            // "PrintScale"
extern std::int32_t gPhOffsetLeft;   // "PhOffsetLeft", twips
extern std::int32_t gPhOffsetTop;    // "PhOffsetTop", twips
extern std::int32_t gPhSpaceVer;     // "PhSpaceVer", twips
extern std::int32_t gPhSpaceHor;     // "PhSpaceHor", twips
extern std::int32_t gBlockSpaceVer;  // "BlockSpaceVer", twips
extern QString gBlSgFontName;        // "BlSgFontName"
extern std::int16_t gBlSgFontSize;   // "BlSgFontSize"
extern bool gBlSgFontBold;           // "BlSgFontBold"
extern bool gBlSgFontItalic;         // "BlSgFontItalic"
extern std::int16_t gBlSgType;       // "BlSgType": 0 none, 1 text, 2 file name
extern QString gBlSgText;            // "BlSgText"
extern std::int32_t gP2FprmsWidth;   // "P2FprmsWidth", pixels
extern std::int32_t gP2FprmsHeight;  // "P2FprmsHeight", pixels
extern std::int16_t gP2FprmsResolution;  // "P2FprmsResolution", dpi
extern std::array<std::int16_t, 9> gDisplayAdj;  // "PaintAdjString"
extern QString gSelectedImParamName;     // "SelectedImParamName"
extern QString gSelectedImParamNameBW;   // "SelectedImParamNameBW"

inline const QString kCurrentProfile = QStringLiteral("ТЕКУЩИЕ");
inline const QString kCurrentProfileBW = QStringLiteral("ТЕКУЩИЕ-ЧБ");
inline const QString kZeroAdjustment = QStringLiteral("0s0s0s0s0s0s0s0s0s");

// Reads every key above (a missing key or a value that does not convert to the key's type
// takes the key's default), makes sure the two current profiles exist and pads every
// stored profile that has fewer than nine values by one value. When the store's file was
// found damaged, raises error 13 naming it once all of that is done.
void LoadSettings(const QString& appName);

// The nine values of an adjustment string such as "10s-5s0s0s0s0s0s0s3s" (missing values 0).
std::array<std::int16_t, 9> ParseAdjustmentString(const QString& text);
