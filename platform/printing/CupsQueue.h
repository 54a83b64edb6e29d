#pragma once
// What a CUPS queue tells of itself that Qt's printer information does not: its default
// paper with that paper's unprintable margins, the margins of any other paper it offers,
// and its default orientation and resolution. Asked of the scheduler that CUPS_SERVER (or
// the client configuration) names, once when the queue is opened.

#include "printing/PrinterMode.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace printing {

// A paper as the queue offers it: portrait size and unprintable margins, millimetres. The
// margins are those of the paper fed portrait (left and right along its short edges).
struct QueueMedia {
    QSizeF sizeMm;
    QMarginsF marginsMm;
};

class CupsQueue {
public:
    // The queue, or nullptr when the scheduler does not know it or does not answer.
    static std::unique_ptr<CupsQueue> Open(const QString& queue);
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
    explicit CupsQueue(std::unique_ptr<Handles> h);
    std::unique_ptr<Handles> h_;
};

// Margins of a paper fed portrait, as they lie on the page turned the given way: a
// landscape page is read with the sheet turned a quarter clockwise, so its top is the
// sheet's left edge and its left the sheet's bottom edge.
QMarginsF OrientedMargins(const QMarginsF& portrait, Orientation orientation);

}  // namespace printing
