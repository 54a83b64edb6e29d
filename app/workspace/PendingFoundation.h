#pragma once
// Interim stand-ins for the start-up module's process-wide values, the settings store and the
// error catalogue, used by the workspace window until those modules are part of the program.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

struct PhotoFormatRecord {
    QString Name;
    double Width = 0;
    double Height = 0;
    std::int16_t Qty = 1;
    std::int16_t Colour = 1;
    std::int16_t Shape = 0;
};

inline QString gAppName = QStringLiteral("Vantorel");
inline QString gAppPath;
inline QWidget* gFrmMain = nullptr;
inline bool FileFromCommandLine = false;

inline std::int16_t gAimingFrameType = 1;
inline long gAimingFrameColor = 255;
inline bool gPrintToFile = false;
inline bool gPrinterAvailable = false;
inline QString gPrvZoom = QStringLiteral("40%");
inline bool gOptimizePrint = false;
inline QString gOpenPhotoFrom = QStringLiteral("0");
inline QString gOpenPhotoFolder;
inline QString gOpenPhotoFileName;
inline std::int16_t gFixRotate = 0;
inline QString gSelectedImParamName = QStringLiteral("ТЕКУЩИЕ");
inline QString gSelectedImParamNameBW = QStringLiteral("ТЕКУЩИЕ-ЧБ");
inline bool gColorMode = true;
inline std::int16_t gShapeType = 0;
inline std::vector<PhotoFormatRecord> gPhotoFormats;

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue = {});
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);

// Shows the catalogue's message for an error number.
void IntErrorMsg(long number);
