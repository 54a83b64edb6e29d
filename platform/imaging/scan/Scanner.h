#pragma once
// Scanner acquisition on SANE: the list of sources, the choice of one by its device name
// and the acquisition of one picture, with or without the settings dialog.
//
// SANE devices have no dialog of their own; "with dialog" shows ours with the device's
// scan mode and resolution. The dialog is a replaceable hook so that tests answer it.
// Nor do SANE devices remember a choice: the settings chosen in the dialog are kept per
// device in the settings store and applied to every later scan of that device.
//
// The scan itself is read on a worker thread while the caller's event loop goes on, with
// a progress dialog that can cancel it (ScanProgressDialog.h).

#include "imaging/KitErrors.h"
#include "imaging/Picture.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace imaging {

// Error numbers of an acquisition as the photo loading expects them.
inline constexpr long kScanDeviceError = 20560;  // the device reported a failure
inline constexpr long kScanNoPicture = kerr::TwainNoPicture;  // the acquisition ended without a picture

struct ScanSource {
    QString name;    // the SANE device name; stored as the source name
    QString vendor;
    QString model;
    QString type;
    // Text for a list of sources: "vendor model (name)".
    QString Label() const;
};

// The device settings the dialog offers. A setting the device lacks stays empty / 0.
struct ScanSettings {
    QStringList modes;               // choices of the scan mode
    QString mode;                    // current (and chosen) mode
    std::vector<double> resolutions; // fixed choices of the resolution in dpi, or empty for a range
    double resolutionMin = 0;        // range of the resolution when `resolutions` is empty
    double resolutionMax = 0;
    double resolution = 0;           // current (and chosen) resolution, 0 when the device has none
    bool HasMode() const { return !modes.isEmpty(); }
    bool HasResolution() const { return resolution > 0 || !resolutions.empty() || resolutionMax > 0; }
};

// Where the operator's choices are kept: keys "<device name>/Mode" and "<device
// name>/Resolution" of one section of the settings store. An empty `app` keeps nothing.
struct ScanSettingsPlace {
    QString app;
    QString section;
};

// Shows the settings of `device` (its label) and lets the operator change them in place.
// Returns false when the operator cancels.
using ScanDialog = std::function<bool(ScanSettings& settings, const QString& device, QWidget* owner)>;

// Outcome of an acquisition: status 0 when the device worked (the SANE status otherwise);
// a null picture with status 0 means the operator cancelled or the device sent nothing.
struct ScanResult {
    int status = 0;
    QImage picture;
    double resolutionX = 0;  // dots per inch of the scan, 0 when the device does not say
    double resolutionY = 0;
    QString statusText;  // the device layer's text for a non-zero status
};

class Scanner {
public:
    // Every source SANE knows, network devices included; empty when SANE cannot start.
    static std::vector<ScanSource> Sources();
    // The source of that device name, if SANE knows it.
    static std::optional<ScanSource> FindSource(const QString& name);
    // Acquires one picture from the named source (an empty name takes the first source).
    // The picture also carries the scan resolution as its dots per metre. The device gets
    // the settings kept in `place` where it still offers them (its own defaults otherwise);
    // the dialog starts from them and its choice is kept there. A scan cancelled from the
    // progress dialog gives no picture and status 0. A scan announced larger than the
    // picture limit raises 20001 before it is read. A call while another acquisition runs
    // does nothing and gives no picture.
    static ScanResult Acquire(const QString& sourceName, bool withDialog, QWidget* owner = nullptr,
                              const ScanSettingsPlace& place = {});
    // True while an acquisition runs (from the device's opening to its closing).
    static bool Busy();

    // Replaces the settings dialog and returns the previous one; an empty function puts
    // the Qt dialog back.
    static ScanDialog InstallDialog(ScanDialog dialog);
};

// The program's end: lets SANE go, which ends it (sane_exit, once) when every scan thread has
// ended. A scan left to end by itself is waited for up to `wait`. False when one is still
// inside the device's code then: the process must end without tearing the libraries down
// under it.
bool EndScanning(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
// The program's end after its event loop: EndScanning, and when a scan thread is still inside
// a device's code, the process ends here at once with `code` (output flushed, no library
// torn down). Otherwise it returns, and the process ends as usual.
void EndScanningOrExit(int code);

// Acquires as the photo loading needs it: a non-zero status raises 20560, an acquisition
// without a picture raises 20090 (which the loading ends on silently). The picture has the
// scan's resolution.
Picture AcquirePicture(const QString& sourceName, bool withDialog, QWidget* owner = nullptr,
                       const ScanSettingsPlace& place = {});

}  // namespace imaging
