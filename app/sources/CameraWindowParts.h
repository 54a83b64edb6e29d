#pragma once
// Pieces the camera window and the camera folder browser share.

#include <QLabel>
#include <QPainter>
#include <QRectF>

#include <cstdint>

// A closed folder filling `area`, its tab on the left of the top edge.
void PaintFolder(QPainter& g, const QRectF& area);

// "Выгружено: " with the share of `size` that `bytes` make in whole percent (no number at
// 0) and "%", drawn at once when the text changes. Without a size there is no share: the
// label stays as it is.
void ShowDownloadProgress(QLabel& label, std::int32_t bytes, std::int32_t size);
