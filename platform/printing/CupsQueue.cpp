#include "printing/CupsQueue.h"

#include <QFile>

#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

namespace {

// The scheduler's name of a queue: an instance ("queue/instance") is a set of options of
// its queue, not a queue of its own.
QByteArray SchedulerName(const QString& queue) { return queue.section(QLatin1Char('/'), 0, 0).toUtf8(); }

QByteArray PrinterUri(const QByteArray& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.constData());
    return uri;
}

// A request about one queue, made by this user.
ipp_t* QueueRequest(ipp_op_t op, const QByteArray& uri)
{
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

bool Answered(ipp_t* response) { return response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING; }

// The scheduler's reason for the request that failed last.
QString LastError()
{
    const char* text = cupsLastErrorString();
    if (text && *text) return QString::fromUtf8(text);
    return QString::fromUtf8(ippErrorString(cupsLastError()));
}

QueueState AskState(const QByteArray& name)
{
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(name));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QueueState state;
    if (Answered(response)) {
        state.answered = true;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = ippGetBoolean(a, 0) != 0;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            state.message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
    }
    ippDelete(response);
    return state;
}

// Whether a job the scheduler took waits: held, stopped, or pending on a stopped queue.
bool JobWaits(const QByteArray& name, int jobId)
{
    static const char* const wanted[] = {"job-state", "job-state-reasons"};
    ipp_t* request = QueueRequest(IPP_OP_GET_JOB_ATTRIBUTES, PrinterUri(name));
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    bool waits = false;
    bool pending = false;
    if (Answered(response)) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            const int state = ippGetInteger(a, 0);
            waits = state == IPP_JSTATE_HELD || state == IPP_JSTATE_STOPPED;
            pending = state == IPP_JSTATE_PENDING;
        }
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ippGetCount(a); ++i)
                waits = waits || std::strcmp(ippGetString(a, i, nullptr), "printer-stopped") == 0;
    }
    ippDelete(response);
    return waits || (pending && AskState(name).stopped);
}

}  // namespace

QueueState AskQueueState(const QString& queue)
{
    if (queue.isEmpty()) return {};
    return AskState(SchedulerName(queue));
}

Submission SubmitPdf(const QString& queue, const QString& pdfFile, const QString& title, const JobOptions& options)
{
    Submission result;
    QFile file(pdfFile);
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = file.errorString();
        return result;
    }
    const QByteArray name = SchedulerName(queue);
    std::vector<cups_option_t> list;
    for (const auto& [key, value] : options)
        list.push_back({const_cast<char*>(key.constData()), const_cast<char*>(value.constData())});
    const QByteArray jobTitle = title.toUtf8();
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), int(list.size()),
                                 list.empty() ? nullptr : list.data());
    if (id <= 0) {
        result.refusal = LastError();
        return result;
    }
    const auto refuse = [&](const QString& why) {
        result.refusal = why;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return result;
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, jobTitle.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        return refuse(LastError());
    bool sent = true;
    QString readError;
    while (sent && !file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) {
            readError = file.errorString();
            break;
        }
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), std::size_t(chunk.size())) ==
               HTTP_STATUS_CONTINUE;
    }
    // The scheduler gives its answer when the document is finished, also for one cut short.
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) <= IPP_STATUS_OK_CONFLICTING;
    if (!finished || !sent || !readError.isEmpty())
        return refuse((finished && !readError.isEmpty()) ? readError : LastError());
    result.jobId = id;
    result.waits = JobWaits(name, id);
    return result;
}

QMarginsF OrientedMargins(const QMarginsF& portrait, Orientation orientation)
{
    if (orientation != Orientation::Landscape) return portrait;
    return {portrait.bottom(), portrait.left(), portrait.top(), portrait.right()};
}

}  // namespace printing
