#include "printing/CupsQueue.h"

#include <QFile>

#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace printing {

// What the scheduler told of the queue when it was opened. The queue's questions read it
// alone: `local` is a connection object that is never connected, which libcups asks for.
struct CupsQueue::Handles {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    http_t* local = nullptr;
    ~Handles()
    {
        if (info) cupsFreeDestInfo(info);
        if (dest) cupsFreeDests(1, dest);
        if (local) httpClose(local);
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

// The scheduler's name of a queue: an instance ("queue/instance") is a set of options of
// its queue, not a queue of its own.
QByteArray SchedulerName(const QString& queue) { return queue.section(QLatin1Char('/'), 0, 0).toUtf8(); }
QByteArray InstanceName(const QString& queue) { return queue.section(QLatin1Char('/'), 1).toUtf8(); }
const char* OrNull(const QByteArray& text) { return text.isEmpty() ? nullptr : text.constData(); }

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

// The user's printer of this name (a queue of the scheduler, an instance of one, or a printer
// found on the network), or null. The scheduler is asked first itself: libcups, when its own
// question fails, looks on the network through a connection of its own that no wait of ours
// bounds; that is left for names the scheduler does not know.
cups_dest_t* NamedDestination(ServiceLink& link, const QByteArray& name, const QByteArray& instance)
{
    static const char* const wanted[] = {"printer-name"};
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(name));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t* response = cupsDoRequest(link.Http(), request, "/");
    ippDelete(response);
    if (link.GaveUp()) return nullptr;
    return cupsGetNamedDest(link.Http(), name.constData(), OrNull(instance));
}

}  // namespace

ServiceAnswer ListDestinations(Destinations& found)
{
    auto list = std::make_shared<Destinations>();
    const ServiceAnswer answer = AskService([list](ServiceLink& link) {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(link.Http(), &dests);
        for (int i = 0; i < count; ++i) {
            QString name = QString::fromUtf8(dests[i].name);
            if (dests[i].instance) name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
            list->names << name;
            if (dests[i].is_default) list->defaultName = name;
        }
        cupsFreeDests(count, dests);
    });
    if (answer.Answered()) found = *list;
    return answer;
}

ServiceAnswer FindDestination(const QString& printer, bool& found)
{
    found = false;
    if (printer.isEmpty()) return {};
    auto known = std::make_shared<bool>(false);
    const QByteArray name = SchedulerName(printer), instance = InstanceName(printer);
    const ServiceAnswer answer = AskService([known, name, instance](ServiceLink& link) {
        cups_dest_t* dest = NamedDestination(link, name, instance);
        *known = dest != nullptr;
        if (dest) cupsFreeDests(1, dest);
    });
    found = answer.Answered() && *known;
    return answer;
}

CupsQueue::CupsQueue(std::shared_ptr<Handles> h) : h_(std::move(h)) {}
CupsQueue::~CupsQueue() = default;

std::unique_ptr<CupsQueue> CupsQueue::Open(const QString& queue, ServiceAnswer& answer)
{
    answer = {};
    if (queue.isEmpty()) return nullptr;
    auto h = std::make_shared<Handles>();
    const QByteArray name = SchedulerName(queue), instance = InstanceName(queue);
    answer = AskService([h, name, instance](ServiceLink& link) {
        h->dest = NamedDestination(link, name, instance);
        if (!h->dest) return;
        h->info = cupsCopyDestInfo(link.Http(), h->dest);
        h->local = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (!h->local && h->info) {
            cupsFreeDestInfo(h->info);
            h->info = nullptr;
        }
    });
    if (!answer.Answered() || !h->dest) return nullptr;
    return std::unique_ptr<CupsQueue>(new CupsQueue(std::move(h)));
}

std::optional<QueueMedia> CupsQueue::DefaultMedia() const
{
    if (!h_->info) return std::nullopt;
    // The user's or the administrator's choice, else the queue's own default. (CUPS' own
    // cupsGetDestMediaDefault passes over the latter and guesses Letter or A4.)
    const char* media = cupsGetOption("media", h_->dest->num_options, h_->dest->options);
    if (!media) {
        ipp_attribute_t* a = cupsFindDestDefault(h_->local, h_->dest, h_->info, "media");
        if (a && (ippGetValueTag(a) == IPP_TAG_KEYWORD || ippGetValueTag(a) == IPP_TAG_NAME)) media = ippGetString(a, 0, nullptr);
    }
    if (!media) return std::nullopt;
    cups_size_t s{};
    if (!cupsGetDestMediaByName(h_->local, h_->dest, h_->info, media, CUPS_MEDIA_FLAGS_DEFAULT, &s))
        return std::nullopt;
    if (s.width <= 0 || s.length <= 0) return std::nullopt;
    return QueueMedia{QSizeF(Mm(s.width), Mm(s.length)), MarginsFromSize(s)};
}

std::optional<QMarginsF> CupsQueue::MarginsOf(const QSizeF& sizeMm) const
{
    if (!h_->info) return std::nullopt;
    cups_size_t s{};
    if (!cupsGetDestMediaBySize(h_->local, h_->dest, h_->info, Hundredths(sizeMm.width()),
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
        ipp_attribute_t* a = cupsFindDestDefault(h_->local, h_->dest, h_->info, "orientation-requested");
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
    ipp_attribute_t* a = cupsFindDestDefault(h_->local, h_->dest, h_->info, "printer-resolution");
    if (!a || ippGetValueTag(a) != IPP_TAG_RESOLUTION) return 0;
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(a, 0, &y, &units);
    if (x <= 0) return 0;
    return units == IPP_RES_PER_CM ? int(std::lround(x * 2.54)) : x;
}

namespace {

QueueState AskState(http_t* http, const QByteArray& name)
{
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(name));
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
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

// The state of a job the scheduler took, as far as it keeps the job from printing.
struct JobState {
    bool known = false;
    int state = 0;
    bool printerStopped = false;  // job-state-reasons names the stopped printer
};

JobState AskJobState(http_t* http, const QByteArray& name, int jobId)
{
    static const char* const wanted[] = {"job-state", "job-state-reasons"};
    ipp_t* request = QueueRequest(IPP_OP_GET_JOB_ATTRIBUTES, PrinterUri(name));
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    JobState job;
    if (Answered(response)) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            job.known = true;
            job.state = ippGetInteger(a, 0);
        }
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ippGetCount(a); ++i)
                job.printerStopped = job.printerStopped || std::strcmp(ippGetString(a, i, nullptr), "printer-stopped") == 0;
    }
    ippDelete(response);
    return job;
}

// Whether a job the scheduler took waits: held by the queue (until someone releases it), or
// kept by a stopped queue (until the queue is started).
JobWait WaitOf(http_t* http, const QByteArray& name, int jobId)
{
    const JobState job = AskJobState(http, name, jobId);
    if (!job.known) return JobWait::None;
    if (job.state == IPP_JSTATE_HELD) return JobWait::Held;
    if (job.state == IPP_JSTATE_STOPPED || job.printerStopped) return JobWait::Stopped;
    if (job.state == IPP_JSTATE_PENDING && AskState(http, name).stopped) return JobWait::Stopped;
    return JobWait::None;
}

// Takes a job that cannot be completed back, on a fresh connection (whatever the old one was
// sending is dropped, so a document cut short is never finished). Empty when it is gone;
// otherwise what keeps it.
QString Withdraw(ServiceLink& link, const QByteArray& name, int jobId)
{
    if (!link.Reconnect(kWithdrawWait)) return LastError();
    if (cupsCancelJob2(link.Http(), name.constData(), jobId, 0) <= IPP_STATUS_OK_CONFLICTING) return {};
    const QString why = LastError();
    // A job the scheduler has already ended is gone as well.
    const JobState job = AskJobState(link.Http(), name, jobId);
    if (job.known && (job.state == IPP_JSTATE_CANCELED || job.state == IPP_JSTATE_ABORTED)) return {};
    return why;
}

// What became of a hand-over: the submission, and when a job could not be withdrawn, why.
struct Handover {
    Submission submission;
    QString kept;
};

// The hand-over itself, on the exchange's thread.
void Submit(ServiceLink& link, const QByteArray& name, const QString& pdfFile, const QByteArray& title,
            const JobOptions& options, Handover& handover)
{
    Submission& result = handover.submission;
    QFile file(pdfFile);
    if (!file.open(QIODevice::ReadOnly)) {
        result.refusal = file.errorString();
        return;
    }
    std::vector<cups_option_t> list;
    for (const auto& [key, value] : options)
        list.push_back({const_cast<char*>(key.constData()), const_cast<char*>(value.constData())});
    http_t* http = link.Http();
    const int id = cupsCreateJob(http, name.constData(), title.constData(), int(list.size()),
                                 list.empty() ? nullptr : list.data());
    if (id <= 0) {
        result.refusal = LastError();
        return;
    }
    const auto refuse = [&](const QString& why) {
        result.refusal = why;
        if (const QString kept = Withdraw(link, name, id); !kept.isEmpty())
            handover.kept = QStringLiteral("Задание ") + QString::number(id) +
                            QStringLiteral(" не удалось снять с очереди: ") + kept;
    };
    if (cupsStartDocument(http, name.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return refuse(LastError());
    link.Progress();
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) return refuse(file.errorString());
        if (cupsWriteRequestData(http, chunk.constData(), std::size_t(chunk.size())) != HTTP_STATUS_CONTINUE)
            return refuse(LastError());
        link.Progress();
    }
    if (cupsFinishDocument(http, name.constData()) > IPP_STATUS_OK_CONFLICTING) return refuse(LastError());
    result.jobId = id;
    result.wait = WaitOf(http, name, id);
}

}  // namespace

QueueState AskQueueState(const QString& queue)
{
    if (queue.isEmpty()) return {};
    auto state = std::make_shared<QueueState>();
    const QByteArray name = SchedulerName(queue);
    const ServiceAnswer answer =
        AskService([state, name](ServiceLink& link) { *state = AskState(link.Http(), name); });
    QueueState result = answer.Answered() ? *state : QueueState{};
    result.service = answer;
    return result;
}

Submission SubmitPdf(const QString& queue, const QString& pdfFile, const QString& title, const JobOptions& options)
{
    auto handover = std::make_shared<Handover>();
    const QByteArray name = SchedulerName(queue), jobTitle = title.toUtf8();
    const ServiceAnswer answer = AskService([handover, name, pdfFile, jobTitle, options](ServiceLink& link) {
        Submit(link, name, pdfFile, jobTitle, options, *handover);
    });
    Submission result;
    if (answer.Answered()) {
        result = handover->submission;
    } else {
        result.refusal = answer.reason;
    }
    if (answer.ended && !handover->kept.isEmpty()) result.refusal += QLatin1Char('\r') + handover->kept;
    return result;
}

QMarginsF OrientedMargins(const QMarginsF& portrait, Orientation orientation)
{
    if (orientation != Orientation::Landscape) return portrait;
    return {portrait.bottom(), portrait.left(), portrait.top(), portrait.right()};
}

}  // namespace printing
