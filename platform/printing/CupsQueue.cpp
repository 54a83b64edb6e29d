#include "printing/CupsQueue.h"

#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace printing {

struct CupsQueue::Handles {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~Handles()
    {
        if (info) cupsFreeDestInfo(info);
        if (dest) cupsFreeDests(1, dest);
    }
};

namespace {

// Hundredths of a millimetre, as CUPS gives media sizes and margins.
double Mm(int hundredths) { return hundredths / 100.0; }
int Hundredths(double mm) { return int(std::lround(mm * 100.0)); }

QMarginsF MarginsFromSize(const cups_size_t& s) { return {Mm(s.left), Mm(s.top), Mm(s.right), Mm(s.bottom)}; }

// "300dpi", "600x1200dpi" or "118dpcm": the horizontal dots per inch; 0 when unreadable.
int ParseResolution(const char* text)
{
    if (!text) return 0;
    char* end = nullptr;
    const long x = std::strtol(text, &end, 10);
    if (x <= 0 || end == text) return 0;
    if (*end == 'x') std::strtol(end + 1, &end, 10);
    if (std::strcmp(end, "dpi") == 0) return int(x);
    if (std::strcmp(end, "dpcm") == 0) return int(std::lround(x * 2.54));
    return 0;
}

}  // namespace

CupsQueue::CupsQueue(std::unique_ptr<Handles> h) : h_(std::move(h)) {}
CupsQueue::~CupsQueue() = default;

std::unique_ptr<CupsQueue> CupsQueue::Open(const QString& queue)
{
    if (queue.isEmpty()) return nullptr;
    auto h = std::make_unique<Handles>();
    h->dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
    if (!h->dest) return nullptr;
    h->info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, h->dest);
    return std::unique_ptr<CupsQueue>(new CupsQueue(std::move(h)));
}

std::optional<QueueMedia> CupsQueue::DefaultMedia() const
{
    if (!h_->info) return std::nullopt;
    // The user's or the administrator's choice, else the queue's own default. (CUPS' own
    // cupsGetDestMediaDefault passes over the latter and guesses Letter or A4.)
    const char* media = cupsGetOption("media", h_->dest->num_options, h_->dest->options);
    if (!media) {
        ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, h_->dest, h_->info, "media");
        if (a && (ippGetValueTag(a) == IPP_TAG_KEYWORD || ippGetValueTag(a) == IPP_TAG_NAME)) media = ippGetString(a, 0, nullptr);
    }
    if (!media) return std::nullopt;
    cups_size_t s{};
    if (!cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, h_->dest, h_->info, media, CUPS_MEDIA_FLAGS_DEFAULT, &s))
        return std::nullopt;
    if (s.width <= 0 || s.length <= 0) return std::nullopt;
    return QueueMedia{QSizeF(Mm(s.width), Mm(s.length)), MarginsFromSize(s)};
}

std::optional<QMarginsF> CupsQueue::MarginsOf(const QSizeF& sizeMm) const
{
    if (!h_->info) return std::nullopt;
    cups_size_t s{};
    if (!cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, h_->dest, h_->info, Hundredths(sizeMm.width()),
                                Hundredths(sizeMm.height()), CUPS_MEDIA_FLAGS_DEFAULT, &s))
        return std::nullopt;
    return MarginsFromSize(s);
}

Orientation CupsQueue::DefaultOrientation() const
{
    // A default of the user or the queue's administrator comes with the queue's options.
    const int n = h_->dest->num_options;
    cups_option_t* options = h_->dest->options;
    if (const char* o = cupsGetOption("orientation-requested", n, options))
        return (std::atoi(o) == IPP_ORIENT_LANDSCAPE || std::atoi(o) == IPP_ORIENT_REVERSE_LANDSCAPE)
                   ? Orientation::Landscape
                   : Orientation::Portrait;
    if (const char* l = cupsGetOption("landscape", n, options))
        return (std::strcmp(l, "false") == 0 || std::strcmp(l, "no") == 0 || std::strcmp(l, "off") == 0)
                   ? Orientation::Portrait
                   : Orientation::Landscape;
    if (h_->info) {
        ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, h_->dest, h_->info, "orientation-requested");
        if (a && (ippGetValueTag(a) == IPP_TAG_ENUM || ippGetValueTag(a) == IPP_TAG_INTEGER)) {
            const int v = ippGetInteger(a, 0);
            if (v == IPP_ORIENT_LANDSCAPE || v == IPP_ORIENT_REVERSE_LANDSCAPE) return Orientation::Landscape;
        }
    }
    return Orientation::Portrait;
}

int CupsQueue::DefaultResolution() const
{
    const int n = h_->dest->num_options;
    for (const char* name : {"printer-resolution", "Resolution"})
        if (const int dpi = ParseResolution(cupsGetOption(name, n, h_->dest->options)); dpi > 0) return dpi;
    if (!h_->info) return 0;
    ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, h_->dest, h_->info, "printer-resolution");
    if (!a || ippGetValueTag(a) != IPP_TAG_RESOLUTION) return 0;
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(a, 0, &y, &units);
    if (x <= 0) return 0;
    return units == IPP_RES_PER_CM ? int(std::lround(x * 2.54)) : x;
}

QMarginsF OrientedMargins(const QMarginsF& portrait, Orientation orientation)
{
    if (orientation != Orientation::Landscape) return portrait;
    return {portrait.bottom(), portrait.left(), portrait.top(), portrait.right()};
}

}  // namespace printing
