#include "sources/CameraWindowParts.h"

#include <QPainterPath>

#include <cmath>

void PaintFolder(QPainter& g, const QRectF& area)
{
    const qreal tabDepth = area.height() * 0.17;
    g.setPen(QPen(QColor(120, 90, 20), 1.5));
    g.setBrush(QColor(240, 200, 90));
    QPainterPath folder;
    folder.moveTo(area.topLeft());
    folder.lineTo(area.left() + area.width() * 0.35, area.top());
    folder.lineTo(area.left() + area.width() * 0.43, area.top() + tabDepth);
    folder.lineTo(area.right(), area.top() + tabDepth);
    folder.lineTo(area.bottomRight());
    folder.lineTo(area.bottomLeft());
    folder.closeSubpath();
    g.drawPath(folder);
}

void ShowDownloadProgress(QLabel& label, std::int32_t bytes, std::int32_t size)
{
    if (size == 0)
        return;
    const double percent = std::nearbyint(static_cast<double>(bytes) / size * 100.0);
    const QString number = percent == 0 ? QString() : QString::number(percent, 'f', 0);
    const QString text = QStringLiteral("Выгружено: ") + number + QStringLiteral("%");
    // Blocks come far more often than the share changes: the label is redrawn only for a
    // new text, at most 101 times a download.
    if (text == label.text())
        return;
    label.setText(text);
    label.repaint();
}
