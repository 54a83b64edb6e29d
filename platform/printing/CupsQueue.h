#pragma once
// What a CUPS queue tells of itself that Qt's printer information does not: its default
// paper with that paper's unprintable margins, the margins of any other paper it offers,
// and its default orientation and resolution. Asked of the scheduler that CUPS_SERVER (or
// the client configuration) names, once when the queue is opened. Also the printers the
// scheduler offers, the queue's state at the moment, and the submission of a job whose
// answer tells whether the queue took it. Every question is one bounded exchange with the
// print service (PrintService.h).

#include "printing/PrintService.h"
#include "printing/Printing.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace printing {

// A paper as the queue offers it: portrait size and unprintable margins, millimetres. The
// margins are those of the paper fed portrait (left and right along its short edges).
struct QueueMedia {
    QSizeF sizeMm;
    QMarginsF marginsMm;
};

// The printers the scheduler offers as Qt names them (a queue, or "queue/instance" for an
// instance of the user's), and the default one (empty when there is none).
struct Destinations {
    QStringList names;
    QString defaultName;
};
ServiceAnswer ListDestinations(Destinations& found);
// Whether the scheduler knows `printer` (a queue, or "queue/instance").
ServiceAnswer FindDestination(const QString& printer, bool& found);

class CupsQueue {
public:
    // The queue (or the instance), or nullptr when the scheduler does not know it or does not
    // answer; `answer` tells which.
    static std::unique_ptr<CupsQueue> Open(const QString& queue, ServiceAnswer& answer);
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // The queue's default paper; std::nullopt when it states none.
    std::optional<QueueMedia> DefaultMedia() const;
    // The margins of the offered paper of this portrait size (within half a millimetre);
    // std::nullopt when the queue offers no such paper.
    std::optional<QMarginsF> MarginsOf(const QSizeF& sizeMm) const;
    // Landscape when the queue's (or the user's) default asks for it, else portrait.
    Orientation DefaultOrientation() const;
    // Dots per inch of the queue's default resolution; 0 when it states none.
    int DefaultResolution() const;

private:
    struct Handles;
    explicit CupsQueue(std::shared_ptr<Handles> h);
    std::shared_ptr<Handles> h_;
};

// A queue's state as the scheduler tells it at the moment of asking.
struct QueueState {
    ServiceAnswer service;  // how the exchange ended
    bool answered = false;  // the scheduler knows the queue and answered
    bool accepting = true;  // the queue takes new jobs
    bool stopped = false;   // the queue holds its jobs until it is started again
    QString message;        // the queue's state message (the administrator's reason, when given)
};
QueueState AskQueueState(const QString& queue);

// What became of a document handed to a queue.
struct Submission {
    int jobId = 0;                 // 0 when the job was not taken
    QString refusal;               // why not: the scheduler's reason, or the service's state
    JobWait wait = JobWait::None;  // taken, but held, or queued on a stopped queue
};
using JobOptions = std::vector<std::pair<QByteArray, QByteArray>>;
// Hands a finished PDF file to the queue as one job titled `title`. A job that cannot be
// completed (refused, its document cut short, or the service falling silent) is withdrawn
// without its document being finished; when even that fails, the refusal says so.
Submission SubmitPdf(const QString& queue, const QString& pdfFile, const QString& title, const JobOptions& options);

// Margins of a paper fed portrait, as they lie on the page turned the given way: a
// landscape page is read with the sheet turned a quarter clockwise, so its top is the
// sheet's left edge and its left the sheet's bottom edge.
QMarginsF OrientedMargins(const QMarginsF& portrait, Orientation orientation);

}  // namespace printing
