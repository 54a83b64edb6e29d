/*
 * Carries one scan from a device name to a finished picture and keeps the operator's choices
 * between scans. Acquire opens the device, reads its options into ScanSettings, merges in the
 * stored choices, lets the dialog change them, writes the outcome to the device and hands the
 * handle to a job that RunScan carries out. The busy flag and the dialog hook are shared by the
 * whole process and have no lock. Writing one option can change others, so the mode is set before
 * the resolution and options are looked up afresh by name.
 */
#include "imaging/scan/Scanner.h"

#include "core/NumberedError.h"
#include "imaging/scan/SaneApi.h"
#include "imaging/scan/ScanProgressDialog.h"
#include "imaging/scan/ScanRaster.h"
#include "imaging/scan/ScanReader.h"
#include "imaging/scan/ScanSettingsDialog.h"
#include "settings/Settings.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace imaging {
namespace {

// The installed settings dialog; while the function is empty, Acquire falls back to
// ShowScanSettingsDialog.
ScanDialog& DialogHook()
{
    static ScanDialog hook;
    return hook;
}

// A device opened for an acquisition, closed on every way out until a scan takes it over.
class OpenDevice {
public:
    OpenDevice() = default;
    ~OpenDevice()
    {
        // The handle is null when the open failed or Release has handed it on; closing it then
        // would be wrong or would happen twice.
        if (handle_) CurrentSaneApi().close(handle_);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    SANE_Status Open(const std::string& name) { return CurrentSaneApi().open(name.c_str(), &handle_); }
    SANE_Handle Handle() const { return handle_; }
    // The scan closes the device from now on.
    SANE_Handle Release() { return std::exchange(handle_, nullptr); }

private:
    SANE_Handle handle_ = nullptr;
};

// True while an acquisition runs.
bool& BusyFlag()
{
    static bool busy = false;
    return busy;
}

// SANE strings may be null; that gives a null QString instead of a read through the pointer.
QString Text(SANE_String_Const s)
{
    return s ? QString::fromUtf8(s) : QString();
}

std::vector<ScanSource> ListDevices()
{
    std::vector<ScanSource> out;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices too. The list belongs to SANE and lasts until the next
    // such call or sane_exit, so its strings are copied into QStrings.
    if (CurrentSaneApi().getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (int i = 0; list[i]; ++i) {
        out.push_back({Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
    }
    return out;
}

// Index of the active option of that name, 0 when the device has none.
SANE_Int FindOption(SANE_Handle h, const char* name, const SANE_Option_Descriptor** out = nullptr)
{
    // Option 0 holds the number of options in SANE, so the search starts at 1 and 0 is free to
    // mean "not found". A null descriptor marks the end. An inactive option is passed over, as its
    // value can be neither read nor set.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = CurrentSaneApi().getOptionDescriptor(h, i);
        if (!d) return 0;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
            if (out) *out = d;
            return i;
        }
    }
}

double NumberOf(const SANE_Option_Descriptor* d, SANE_Word w)
{
    // SANE_TYPE_FIXED is a 16.16 fixed-point word: 300 dpi arrives as 19660800 and is divided by
    // 65536. WordOf is the inverse.
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

SANE_Word WordOf(const SANE_Option_Descriptor* d, double v)
{
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::nearbyint(v));
}

// The current value of a number option (its first element), 0 when it cannot be read.
double ReadNumber(SANE_Handle h, const char* name)
{
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int i = FindOption(h, name, &d);
    if (!i || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < SANE_Int(sizeof(SANE_Word))) return 0;
    // The size is in bytes and the device writes the whole option, so the buffer is one word
    // longer than the division gives: a size of 6 makes 1 + 1 = 2 words, enough for all six bytes.
    std::vector<SANE_Word> value(std::size_t(d->size) / sizeof(SANE_Word) + 1);
    if (CurrentSaneApi().controlOption(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return 0;
    return NumberOf(d, value[0]);
}

// Takes in just the options that can be set and have the expected type. A mode without a list of
// choices is left out, so HasMode is false for it.
ScanSettings ReadSettings(SANE_Handle h)
{
    ScanSettings s;
    const SANE_Option_Descriptor* d = nullptr;
    if (SANE_Int i = FindOption(h, SANE_NAME_SCAN_MODE, &d);
        i && d->type == SANE_TYPE_STRING && SANE_OPTION_IS_SETTABLE(d->cap) &&
        d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->size > 0) {
        for (int k = 0; d->constraint.string_list[k]; ++k) s.modes << Text(d->constraint.string_list[k]);
        // One byte more than the option's size, zero-filled, keeps the text terminated even if the
        // device fills the whole buffer.
        std::vector<char> value(std::size_t(d->size) + 1, '\0');
        if (CurrentSaneApi().controlOption(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD)
            s.mode = QString::fromUtf8(value.data());
    }
    if (SANE_Int i = FindOption(h, SANE_NAME_SCAN_RESOLUTION, &d);
        i && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && SANE_OPTION_IS_SETTABLE(d->cap)) {
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // The first word of a SANE word list is its count: 3, 75, 150, 300 gives the three
            // resolutions 75, 150 and 300.
            const SANE_Int n = d->constraint.word_list[0];
            for (SANE_Int k = 1; k <= n; ++k) s.resolutions.push_back(NumberOf(d, d->constraint.word_list[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            s.resolutionMin = NumberOf(d, d->constraint.range->min);
            s.resolutionMax = NumberOf(d, d->constraint.range->max);
        }
        s.resolution = ReadNumber(h, SANE_NAME_SCAN_RESOLUTION);
    }
    return s;
}

SANE_Status SetMode(SANE_Handle h, const QString& mode)
{
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int i = FindOption(h, SANE_NAME_SCAN_MODE, &d);
    // A device without a usable mode option counts as success, so a missing setting does not fail
    // the scan.
    if (!i || d->type != SANE_TYPE_STRING || d->size <= 0) return SANE_STATUS_GOOD;
    std::vector<char> value(std::size_t(d->size), '\0');
    const QByteArray text = mode.toUtf8();
    // At most size - 1 bytes are copied into the zeroed buffer, so the last one stays the
    // terminator: with a size of 6, "Color" fits exactly and a longer name is cut.
    std::memcpy(value.data(), text.constData(), std::min<std::size_t>(text.size(), value.size() - 1));
    // The flags telling that other options have changed are not asked for (the last argument is
    // null); callers must read again whatever may depend on the mode.
    return CurrentSaneApi().controlOption(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
}

SANE_Status SetResolution(SANE_Handle h, double resolution)
{
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int i = FindOption(h, SANE_NAME_SCAN_RESOLUTION, &d);
    if (!i || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return SANE_STATUS_GOOD;
    // An option of several words gets the same value in each one: a size of 8 gives two words. A
    // size below one word still gives one, so the device has a value to read.
    std::vector<SANE_Word> value(std::max<std::size_t>(1, std::size_t(d->size) / sizeof(SANE_Word)), WordOf(d, resolution));
    return CurrentSaneApi().controlOption(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
}

// Puts `wanted` on the device, which holds `current`: everything chosen with `all`, else
// only what differs.
SANE_Status ApplySettings(SANE_Handle h, const ScanSettings& wanted, const ScanSettings& current, bool all)
{
    // Without `all`, a value equal to the device's own is not sent. An empty mode or a resolution
    // of 0 means there is nothing to set.
    if (wanted.HasMode() && !wanted.mode.isEmpty() && (all || wanted.mode != current.mode)) {
        if (const SANE_Status st = SetMode(h, wanted.mode); st != SANE_STATUS_GOOD) return st;
    }
    // The mode may have changed the resolution option: SetResolution looks it up again.
    if (wanted.resolution > 0 && (all || wanted.resolution != current.resolution)) {
        if (const SANE_Status st = SetResolution(h, wanted.resolution); st != SANE_STATUS_GOOD) return st;
    }
    return SANE_STATUS_GOOD;
}

// The device's data descriptor is held while a scan is cancelled (ScanDevice). A device that
// offers it only on request, by a switch named "select-fd" (SANE's test device), is asked.
void OfferDataDescriptor(SANE_Handle h)
{
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int i = FindOption(h, "select-fd", &d);
    if (!i || d->type != SANE_TYPE_BOOL || !SANE_OPTION_IS_SETTABLE(d->cap)) return;
    SANE_Bool on = SANE_TRUE;
    // The answer is not looked at: a device that refuses the switch is scanned all the same.
    CurrentSaneApi().controlOption(h, i, SANE_ACTION_SET_VALUE, &on, nullptr);
}

// ---- The operator's choices, kept per device ----

QString KeyOf(const QString& device, const char* setting)
{
    return device + QLatin1Char('/') + QLatin1String(setting);
}

bool Offers(const ScanSettings& s, double resolution)
{
    if (!s.resolutions.empty()) {
        // The kept number has been through text, so it is compared with a relative tolerance:
        // about 0.0003 at 300 dpi. Below 1 dpi the tolerance stays at 0.000001.
        return std::any_of(s.resolutions.begin(), s.resolutions.end(),
                           [&](double r) { return std::abs(r - resolution) < 1e-6 * std::max(1.0, r); });
    }
    // Both ends of the range count as offered. A maximum of 0 means the device gave no range, and
    // then no kept resolution is taken.
    return s.resolutionMax > 0 && resolution >= s.resolutionMin && resolution <= s.resolutionMax;
}

// The device's settings with the kept choices put on it where the device still offers
// them; a choice it no longer offers leaves its own default. The mode goes first: the
// resolutions on offer may depend on it.
ScanSettings KeptSettings(SANE_Handle h, const ScanSettingsPlace& place, const QString& device, ScanSettings& current)
{
    // `current` returns what the device holds now; the caller needs it to see which of the
    // returned settings still have to be sent.
    current = ReadSettings(h);
    if (place.app.isEmpty()) return current;
    const QString mode = settings::GetSetting(place.app, place.section, KeyOf(device, "Mode"));
    // The mode is sent at once, since the resolutions must be read again under it. If the device
    // refuses it, the first reading stands.
    if (!mode.isEmpty() && mode != current.mode && current.modes.contains(mode) &&
        SetMode(h, mode) == SANE_STATUS_GOOD)
        current = ReadSettings(h);
    ScanSettings kept = current;
    const auto resolution = settings::ReadNumber(settings::GetSetting(place.app, place.section, KeyOf(device, "Resolution")));
    // The kept resolution is not sent here: it goes into the result alone, and its difference from
    // `current` makes ApplySettings send it.
    if (resolution && current.HasResolution() && Offers(current, *resolution)) kept.resolution = *resolution;
    return kept;
}

// An empty mode or a resolution of 0 is not written, so it does not wipe out an earlier choice.
void KeepSettings(const ScanSettingsPlace& place, const QString& device, const ScanSettings& chosen)
{
    if (place.app.isEmpty()) return;
    if (chosen.HasMode() && !chosen.mode.isEmpty())
        settings::SaveSetting(place.app, place.section, KeyOf(device, "Mode"), chosen.mode);
    if (chosen.resolution > 0)
        settings::SaveSetting(place.app, place.section, KeyOf(device, "Resolution"), settings::NumberText(chosen.resolution));
}

ScanResult Failure(SANE_Status status)
{
    ScanResult r;
    r.status = int(status);
    r.statusText = Text(sane_strstatus(status));
    return r;
}

}  // namespace

QString ScanSource::Label() const
{
    // Trimming removes the joining space when the vendor or the model is missing; when both are,
    // the text is empty and the name stands alone.
    QString text = (vendor + QLatin1Char(' ') + model).trimmed();
    return text.isEmpty() ? name : text + QStringLiteral(" (") + name + QLatin1Char(')');
}

std::vector<ScanSource> Scanner::Sources()
{
    if (!CurrentSaneSession()->Started()) return {};
    return ListDevices();
}

// Asks SANE for its device list on each call, and the match must be exact, case included.
std::optional<ScanSource> Scanner::FindSource(const QString& name)
{
    for (ScanSource& s : Sources()) {
        if (s.name == name) return s;
    }
    return std::nullopt;
}

ScanDialog Scanner::InstallDialog(ScanDialog dialog)
{
    // The old function is handed back so that a caller can install it again afterwards.
    ScanDialog previous = std::move(DialogHook());
    DialogHook() = std::move(dialog);
    return previous;
}

bool Scanner::Busy()
{
    return BusyFlag();
}

ScanResult Scanner::Acquire(const QString& sourceName, bool withDialog, QWidget* owner, const ScanSettingsPlace& place)
{
    // One acquisition at a time: a request that comes while one runs is not carried out.
    if (BusyFlag()) return {};
    BusyFlag() = true;
    // Clears the flag on every return and on an exception. It is declared before the session and
    // the device, so it is destroyed after them, and the flag drops once OpenDevice has closed a
    // handle it still owns.
    struct BusyEnd {
        ~BusyEnd() { BusyFlag() = false; }
    } busyEnd;

    // This share keeps the session alive for the whole acquisition, even if the program lets its
    // own go meanwhile.
    const std::shared_ptr<SaneSession> sane = CurrentSaneSession();
    if (!sane->Started()) return Failure(SANE_STATUS_IO_ERROR);

    ScanSource source{sourceName, {}, {}, {}};
    // A given name is opened directly, without listing the devices first; the list is needed just
    // to find the first source.
    if (sourceName.isEmpty()) {
        const std::vector<ScanSource> all = ListDevices();
        if (all.empty()) return Failure(SANE_STATUS_INVAL);
        source = all.front();
    }

    OpenDevice device;
    if (SANE_Status st = device.Open(source.name.toStdString()); st != SANE_STATUS_GOOD) return Failure(st);

    ScanSettings current;
    ScanSettings settings = KeptSettings(device.Handle(), place, source.name, current);
    if (withDialog) {
        // The list is searched here merely to give the dialog the vendor and model. A device that
        // can be opened but is not listed is shown by its name.
        if (auto found = FindSource(source.name)) source = *found;
        const ScanDialog& hook = DialogHook();
        const bool accepted = hook ? hook(settings, source.Label(), owner)
                                   : ShowScanSettingsDialog(settings, source.Label(), owner);
        // Status 0 with a null picture, as for a cancelled scan; OpenDevice closes the device.
        if (!accepted) return {};
        // Stored before the device is given the settings, so the choice survives a failure further
        // on.
        KeepSettings(place, source.name, settings);
    }
    // After the dialog everything chosen is sent. Without it the mode already matches `current`,
    // so at most the kept resolution goes out.
    if (SANE_Status st = ApplySettings(device.Handle(), settings, current, withDialog); st != SANE_STATUS_GOOD)
        return Failure(st);

    // The resolution of the scan is read before it starts: many devices answer no option
    // while they are scanning.
    double dpiX = ReadNumber(device.Handle(), SANE_NAME_SCAN_X_RESOLUTION);
    double dpiY = ReadNumber(device.Handle(), SANE_NAME_SCAN_Y_RESOLUTION);
    const double dpi = ReadNumber(device.Handle(), SANE_NAME_SCAN_RESOLUTION);
    // A device without separate axis resolutions reads as 0 there and takes the common one. If
    // that is 0 too, the result says the resolution is unknown.
    if (dpiX <= 0) dpiX = dpi;
    if (dpiY <= 0) dpiY = dpi;

    OfferDataDescriptor(device.Handle());
    // The job gets the handle first and OpenDevice lets go of it next; otherwise its destructor
    // would close a device that the scan is still using.
    const auto job = std::make_shared<ScanJob>(sane, device.Handle());
    device.Release();
    // A scan left to end by itself was stopped: no picture, as after a cancel.
    if (!RunScan(job, owner)) return {};
    ScanReading& reading = job->reading;
    if (reading.status != SANE_STATUS_GOOD) return Failure(reading.status);

    ScanResult result;
    result.picture = PictureFromFrames(reading.frames);
    // Drops the raw frames as soon as the picture is built, so both are not held in memory until
    // the job goes.
    reading.frames.clear();
    if (!result.picture.isNull()) {
        result.resolutionX = dpiX;
        result.resolutionY = dpiY;
        // An inch is 0.0254 m, so 300 dpi becomes 11811 dots per metre.
        if (dpiX > 0) result.picture.setDotsPerMeterX(int(std::nearbyint(dpiX / 0.0254)));
        if (dpiY > 0) result.picture.setDotsPerMeterY(int(std::nearbyint(dpiY / 0.0254)));
    }
    return result;
}

bool EndScanning(std::chrono::milliseconds wait)
{
    // The session is let go before the wait; a scan still running keeps SANE from ending until its
    // thread is done.
    ReleaseSaneSession();
    return WaitForScanThreads(wait);
}

void EndScanningOrExit(int code)
{
    if (EndScanning()) return;
    // _Exit runs no exit handlers or static destructors and need not write out buffered streams,
    // so they are flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

Picture AcquirePicture(const QString& sourceName, bool withDialog, QWidget* owner, const ScanSettingsPlace& place)
{
    ScanResult r = Scanner::Acquire(sourceName, withDialog, owner, place);
    // The status is tested before the picture: a failed scan has no picture either and would
    // otherwise be raised as kScanNoPicture, losing the device's text.
    if (r.status != 0) vt::RaiseError(kScanDeviceError, r.statusText.toStdString());
    if (r.picture.isNull()) RaiseKitError(kScanNoPicture);
    Picture picture(std::move(r.picture));
    // The picture's resolution is set when both axes are known, rounded to whole dots per inch;
    // otherwise it keeps what Picture gave it.
    if (r.resolutionX > 0 && r.resolutionY > 0)
        picture.SetResolution(int(std::nearbyint(r.resolutionX)), int(std::nearbyint(r.resolutionY)));
    return picture;
}

}  // namespace imaging
