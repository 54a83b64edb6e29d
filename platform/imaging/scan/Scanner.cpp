#include "imaging/scan/Scanner.h"

#include "core/NumberedError.h"
#include "imaging/scan/SaneApi.h"
#include "imaging/scan/ScanRaster.h"
#include "imaging/scan/ScanSettingsDialog.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace imaging {
namespace {

ScanDialog& DialogHook()
{
    static ScanDialog hook;
    return hook;
}

// sane_init / sane_exit around every use; nested uses share one start.
class SaneLibrary {
public:
    SaneLibrary()
    {
        if (users_++ == 0) {
            SANE_Int version = 0;
            started_ = CurrentSaneApi().init(&version, nullptr) == SANE_STATUS_GOOD;
        }
    }
    ~SaneLibrary()
    {
        if (--users_ == 0 && started_) {
            CurrentSaneApi().exit();
            started_ = false;
        }
    }
    SaneLibrary(const SaneLibrary&) = delete;
    SaneLibrary& operator=(const SaneLibrary&) = delete;
    bool Started() const { return started_; }

private:
    static inline int users_ = 0;
    static inline bool started_ = false;
};

// An open device; a started scan is cancelled (as SANE requires after every scan) and the
// device closed on every way out.
class OpenDevice {
public:
    ~OpenDevice()
    {
        if (handle_) {
            if (started_) CurrentSaneApi().cancel(handle_);
            CurrentSaneApi().close(handle_);
        }
    }
    SANE_Status Open(const std::string& name) { return CurrentSaneApi().open(name.c_str(), &handle_); }
    SANE_Status Start()
    {
        started_ = true;
        return CurrentSaneApi().start(handle_);
    }
    SANE_Handle Handle() const { return handle_; }

private:
    SANE_Handle handle_ = nullptr;
    bool started_ = false;
};

QString Text(SANE_String_Const s)
{
    return s ? QString::fromUtf8(s) : QString();
}

std::vector<ScanSource> ListDevices()
{
    std::vector<ScanSource> out;
    const SANE_Device** list = nullptr;
    if (CurrentSaneApi().getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (int i = 0; list[i]; ++i) {
        out.push_back({Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
    }
    return out;
}

// Index of the active option of that name, 0 when the device has none.
SANE_Int FindOption(SANE_Handle h, const char* name, const SANE_Option_Descriptor** out = nullptr)
{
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
    std::vector<SANE_Word> value(std::size_t(d->size) / sizeof(SANE_Word) + 1);
    if (CurrentSaneApi().controlOption(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return 0;
    return NumberOf(d, value[0]);
}

ScanSettings ReadSettings(SANE_Handle h)
{
    ScanSettings s;
    const SANE_Option_Descriptor* d = nullptr;
    if (SANE_Int i = FindOption(h, SANE_NAME_SCAN_MODE, &d);
        i && d->type == SANE_TYPE_STRING && SANE_OPTION_IS_SETTABLE(d->cap) &&
        d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->size > 0) {
        for (int k = 0; d->constraint.string_list[k]; ++k) s.modes << Text(d->constraint.string_list[k]);
        std::vector<char> value(std::size_t(d->size) + 1, '\0');
        if (CurrentSaneApi().controlOption(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD)
            s.mode = QString::fromUtf8(value.data());
    }
    if (SANE_Int i = FindOption(h, SANE_NAME_SCAN_RESOLUTION, &d);
        i && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && SANE_OPTION_IS_SETTABLE(d->cap)) {
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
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

SANE_Status ApplySettings(SANE_Handle h, const ScanSettings& s)
{
    const SANE_Option_Descriptor* d = nullptr;
    if (s.HasMode() && !s.mode.isEmpty()) {
        if (SANE_Int i = FindOption(h, SANE_NAME_SCAN_MODE, &d); i && d->type == SANE_TYPE_STRING && d->size > 0) {
            std::vector<char> value(std::size_t(d->size), '\0');
            const QByteArray mode = s.mode.toUtf8();
            std::memcpy(value.data(), mode.constData(), std::min<std::size_t>(mode.size(), value.size() - 1));
            const SANE_Status st = CurrentSaneApi().controlOption(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
            if (st != SANE_STATUS_GOOD) return st;
        }
    }
    // The mode may have changed the resolution option: look it up again.
    if (s.resolution > 0) {
        if (SANE_Int i = FindOption(h, SANE_NAME_SCAN_RESOLUTION, &d);
            i && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && SANE_OPTION_IS_SETTABLE(d->cap)) {
            std::vector<SANE_Word> value(std::max<std::size_t>(1, std::size_t(d->size) / sizeof(SANE_Word)), WordOf(d, s.resolution));
            const SANE_Status st = CurrentSaneApi().controlOption(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
            if (st != SANE_STATUS_GOOD) return st;
        }
    }
    return SANE_STATUS_GOOD;
}

bool FrameKindOf(SANE_Frame f, ScanFrameKind& kind)
{
    switch (f) {
    case SANE_FRAME_GRAY: kind = ScanFrameKind::Gray; return true;
    case SANE_FRAME_RGB: kind = ScanFrameKind::Rgb; return true;
    case SANE_FRAME_RED: kind = ScanFrameKind::Red; return true;
    case SANE_FRAME_GREEN: kind = ScanFrameKind::Green; return true;
    case SANE_FRAME_BLUE: kind = ScanFrameKind::Blue; return true;
    default: return false;
    }
}

ScanResult Failure(SANE_Status status)
{
    ScanResult r;
    r.status = int(status);
    r.statusText = Text(sane_strstatus(status));
    return r;
}

// Reads every frame of one scan. A cancelled scan gives no frames and GOOD.
SANE_Status ReadFrames(OpenDevice& device, std::vector<ScanFrame>& frames)
{
    SANE_Handle h = device.Handle();
    SANE_Status st = device.Start();
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
        if (st == SANE_STATUS_CANCELLED) {
            frames.clear();
            return SANE_STATUS_GOOD;
        }
        if (st != SANE_STATUS_GOOD) return st;
        SANE_Parameters p{};
        st = CurrentSaneApi().getParameters(h, &p);
        if (st != SANE_STATUS_GOOD) return st;
        ScanFrame frame;
        if (!FrameKindOf(p.format, frame.kind)) return SANE_STATUS_UNSUPPORTED;
        frame.depth = p.depth;
        frame.pixelsPerLine = p.pixels_per_line;
        frame.bytesPerLine = p.bytes_per_line;
        if (p.lines > 0 && p.bytes_per_line > 0) frame.data.reserve(std::size_t(p.lines) * std::size_t(p.bytes_per_line));
        for (;;) {
            SANE_Int len = 0;
            st = CurrentSaneApi().read(h, buffer.data(), SANE_Int(buffer.size()), &len);
            if (st == SANE_STATUS_EOF) break;
            if (st == SANE_STATUS_CANCELLED) {
                frames.clear();
                return SANE_STATUS_GOOD;
            }
            if (st != SANE_STATUS_GOOD) return st;
            if (len < 0 || len > SANE_Int(buffer.size())) return SANE_STATUS_IO_ERROR;
            frame.data.insert(frame.data.end(), buffer.begin(), buffer.begin() + len);
        }
        frames.push_back(std::move(frame));
        if (p.last_frame) return SANE_STATUS_GOOD;
        st = CurrentSaneApi().start(h);
    }
}

}  // namespace

QString ScanSource::Label() const
{
    QString text = (vendor + QLatin1Char(' ') + model).trimmed();
    return text.isEmpty() ? name : text + QStringLiteral(" (") + name + QLatin1Char(')');
}

std::vector<ScanSource> Scanner::Sources()
{
    SaneLibrary sane;
    if (!sane.Started()) return {};
    return ListDevices();
}

std::optional<ScanSource> Scanner::FindSource(const QString& name)
{
    for (ScanSource& s : Sources()) {
        if (s.name == name) return s;
    }
    return std::nullopt;
}

ScanDialog Scanner::InstallDialog(ScanDialog dialog)
{
    ScanDialog previous = std::move(DialogHook());
    DialogHook() = std::move(dialog);
    return previous;
}

ScanResult Scanner::Acquire(const QString& sourceName, bool withDialog, QWidget* owner)
{
    SaneLibrary sane;
    if (!sane.Started()) return Failure(SANE_STATUS_IO_ERROR);

    ScanSource source{sourceName, {}, {}, {}};
    if (sourceName.isEmpty()) {
        const std::vector<ScanSource> all = ListDevices();
        if (all.empty()) return Failure(SANE_STATUS_INVAL);
        source = all.front();
    }

    OpenDevice device;
    if (SANE_Status st = device.Open(source.name.toStdString()); st != SANE_STATUS_GOOD) return Failure(st);

    if (withDialog) {
        ScanSettings settings = ReadSettings(device.Handle());
        if (auto found = FindSource(source.name)) source = *found;
        const ScanDialog& hook = DialogHook();
        const bool accepted = hook ? hook(settings, source.Label(), owner)
                                   : ShowScanSettingsDialog(settings, source.Label(), owner);
        if (!accepted) return {};
        if (SANE_Status st = ApplySettings(device.Handle(), settings); st != SANE_STATUS_GOOD) return Failure(st);
    }

    // The resolution of the scan is read before it starts: many devices answer no option
    // while they are scanning.
    double dpiX = ReadNumber(device.Handle(), SANE_NAME_SCAN_X_RESOLUTION);
    double dpiY = ReadNumber(device.Handle(), SANE_NAME_SCAN_Y_RESOLUTION);
    const double dpi = ReadNumber(device.Handle(), SANE_NAME_SCAN_RESOLUTION);
    if (dpiX <= 0) dpiX = dpi;
    if (dpiY <= 0) dpiY = dpi;

    std::vector<ScanFrame> frames;
    if (SANE_Status st = ReadFrames(device, frames); st != SANE_STATUS_GOOD) return Failure(st);

    ScanResult result;
    result.picture = PictureFromFrames(frames);
    if (!result.picture.isNull()) {
        result.resolutionX = dpiX;
        result.resolutionY = dpiY;
        if (dpiX > 0) result.picture.setDotsPerMeterX(int(std::nearbyint(dpiX / 0.0254)));
        if (dpiY > 0) result.picture.setDotsPerMeterY(int(std::nearbyint(dpiY / 0.0254)));
    }
    return result;
}

Picture AcquirePicture(const QString& sourceName, bool withDialog, QWidget* owner)
{
    ScanResult r = Scanner::Acquire(sourceName, withDialog, owner);
    if (r.status != 0) vt::RaiseError(kScanDeviceError, r.statusText.toStdString());
    if (r.picture.isNull()) RaiseKitError(kScanNoPicture);
    Picture picture(std::move(r.picture));
    if (r.resolutionX > 0 && r.resolutionY > 0)
        picture.SetResolution(int(std::nearbyint(r.resolutionX)), int(std::nearbyint(r.resolutionY)));
    return picture;
}

}  // namespace imaging
