/*
 * Draws the program's picture and icon with QPainter instead of loading image files, and builds
 * the window that shows the picture. The picture and the icon go through the same card painter,
 * which takes its shapes from the rectangle it is given, so they match at different sizes. The
 * constructor makes the frame, picture and version label first and then runs Form_Load, which
 * fills in the version and places the picture and the window.
 */
#include "workspace/frmSplash.h"

#include "ui/Events.h"
#include "workspace/AppGlobals.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace {

// A photo card with a head-and-shoulders outline and the aiming frame over it.
void PaintPhotoCard(QPainter& p, const QRectF& card, qreal frameWidth)
{
    // The painter's pen and brush are changed here and not restored: it leaves with a cyan pen and
    // no brush, so callers set their own before drawing on.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 240, 244));
    const qreal corner = std::max<qreal>(1, card.width() / 16);
    p.drawRoundedRect(card, corner, corner);
    p.setBrush(QColor(120, 136, 156));
    const QPointF c = card.center();
    p.drawEllipse(QPointF(c.x(), card.top() + card.height() * 0.38), card.width() * 0.2, card.height() * 0.2);
    QPainterPath shoulders;
    // The path is left open; filling closes it along the card's bottom edge. The curve peaks at
    // about 0.715 of the card height (0.25 x 1 + 0.75 x 0.62), below the head, which ends at 0.58.
    shoulders.moveTo(card.left() + card.width() * 0.12, card.bottom());
    shoulders.cubicTo(card.left() + card.width() * 0.15, card.top() + card.height() * 0.62,
                      card.right() - card.width() * 0.15, card.top() + card.height() * 0.62,
                      card.right() - card.width() * 0.12, card.bottom());
    p.drawPath(shoulders);
    // Without this the rectangle and ellipse would be filled and hide the portrait.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 255, 255), frameWidth));
    p.drawRect(card.adjusted(card.width() * 0.1, card.height() * 0.08, -card.width() * 0.1, -card.height() * 0.02));
    p.drawEllipse(QPointF(c.x(), card.top() + card.height() * 0.38), card.width() * 0.24, card.height() * 0.25);
}

}  // namespace

QPixmap DrawSplashPicture(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(24, 56, 96));
    sky.setColorAt(1, QColor(8, 20, 40));
    p.fillRect(pm.rect(), sky);
    // At 480 x 240 the card spans x 38.4 to 163.2, clear of the text, which starts at 192.
    PaintPhotoCard(p, QRectF(width * 0.08, height * 0.14, width * 0.26, height * 0.72), 2);

    p.setPen(QColor(255, 255, 255));
    QFont title = p.font();
    title.setPointSizeF(height * 0.12);
    title.setBold(true);
    p.setFont(title);
    const QRectF text(width * 0.4, height * 0.25, width * 0.58, height * 0.3);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vantorel"));
    QFont sub = p.font();
    sub.setPointSizeF(height * 0.045);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(190, 210, 230));
    p.drawText(QRectF(width * 0.4, height * 0.55, width * 0.58, height * 0.2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Фотографии на документы"));
    return pm;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(24, 56, 96));
        p.drawRoundedRect(QRectF(0, 0, side, side), side / 6.0, side / 6.0);
        // The line is side / 24 wide but at least 1: 16 gives 1, 48 gives 2.
        PaintPhotoCard(p, QRectF(side * 0.2, side * 0.1, side * 0.6, side * 0.8), std::max(1.0, side / 24.0));
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    resize(520, 300);
    frMainFrame = new QFrame(this);
    frMainFrame->setObjectName(QStringLiteral("frMainFrame"));
    frMainFrame->setFrameShape(QFrame::Box);
    frMainFrame->setGeometry(0, 0, 520, 300);
    Image1 = new QLabel(frMainFrame);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(DrawSplashPicture(480, 240));
    Image1->setGeometry(0, 12, 480, 240);
    lblVersion = new QLabel(frMainFrame);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(20, 262, 480, 24);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Form_Load();
}

void frmSplash::Form_Load()
{
    lblVersion->setText(QStringLiteral("Версия ") + VersionText());
    // Centres horizontally only: (520 - 480) / 2 = 20, y stays 12.
    Image1->move((frMainFrame->width() - Image1->width()) / 2, Image1->y());
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    ui::DoEvents();
}
