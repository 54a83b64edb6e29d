// Draws the editor's costume pictures:
//   MakeCostumes <Dress folder>
// Suit4.bmp (the default: dark jacket, off-white shirt collar, red tie), Suit1.bmp (grey
// jacket, light blue shirt, striped tie), Blouse1.bmp (a blouse with a round neckline) and
// Blouse2.bmp (a blouse with a pointed collar). Each is a 24-bit BMP of clothing across the
// whole width, with the neck opening at the top middle, on a background of exact white (the
// key colour of the costume fitting). Nothing is smoothed, so no pixel at an edge is a blend
// with the white; no clothing pixel is exactly white.
// Build: g++ -std=c++20 -fPIC MakeCostumes.cpp $(pkg-config --cflags --libs Qt6Gui) -o MakeCostumes
// Run:   QT_QPA_PLATFORM=offscreen ./MakeCostumes ../resources/Dress

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 540, kHeight = 400, kMiddle = kWidth / 2;

QPolygon Poly(std::initializer_list<QPoint> points)
{
    return QPolygon(QList<QPoint>(points));
}

void Fill(QPainter& p, const QPolygon& shape, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(shape);
}

void Line(QPainter& p, QPoint a, QPoint b, QColor colour, int width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(a, b);
}

// The body across the width: shoulders falling from the neck to the sleeves at the edges.
QPolygon Body(int neckHalf)
{
    return Poly({{kMiddle - neckHalf, 0}, {kMiddle - 150, 22}, {40, 80}, {0, 150}, {0, kHeight}, {kWidth, kHeight},
                 {kWidth, 150}, {kWidth - 40, 80}, {kMiddle + 150, 22}, {kMiddle + neckHalf, 0}});
}

// The neck opening: exact white, so that the neck shows through.
void NeckOpening(QPainter& p, int halfWidth, int depth)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(kMiddle, 0), halfWidth, depth);
}

void Jacket(QPainter& p, QColor cloth, QColor lapelLine, QColor shirt, QColor tie, QColor tieStripe)
{
    Fill(p, Body(78), cloth);
    // The shirt in the jacket's V down to the first button.
    Fill(p, Poly({{kMiddle - 78, 0}, {kMiddle + 78, 0}, {kMiddle + 6, 250}, {kMiddle - 6, 250}}), shirt);
    NeckOpening(p, 52, 46);
    // The collar's two points over the shirt.
    const QColor collarEdge = shirt.darker(125);
    Fill(p, Poly({{kMiddle - 56, 12}, {kMiddle - 4, 62}, {kMiddle - 40, 84}}), shirt);
    Fill(p, Poly({{kMiddle + 56, 12}, {kMiddle + 4, 62}, {kMiddle + 40, 84}}), shirt);
    Line(p, {kMiddle - 56, 12}, {kMiddle - 40, 84}, collarEdge, 2);
    Line(p, {kMiddle - 40, 84}, {kMiddle - 4, 62}, collarEdge, 2);
    Line(p, {kMiddle + 56, 12}, {kMiddle + 40, 84}, collarEdge, 2);
    Line(p, {kMiddle + 40, 84}, {kMiddle + 4, 62}, collarEdge, 2);
    // The tie: knot, then the blade widening under the jacket.
    Fill(p, Poly({{kMiddle - 14, 50}, {kMiddle + 14, 50}, {kMiddle + 9, 76}, {kMiddle - 9, 76}}), tie);
    Fill(p, Poly({{kMiddle - 9, 76}, {kMiddle + 9, 76}, {kMiddle + 24, 232}, {kMiddle, 256}, {kMiddle - 24, 232}}), tie);
    if (tieStripe.isValid()) {
        for (int y = 100; y < 240; y += 28)
            Line(p, {kMiddle - 20, y + 10}, {kMiddle + 20, y - 6}, tieStripe, 5);
    }
    // The lapels and the buttons.
    Line(p, {kMiddle - 78, 0}, {kMiddle - 6, 250}, lapelLine, 3);
    Line(p, {kMiddle + 78, 0}, {kMiddle + 6, 250}, lapelLine, 3);
    Line(p, {kMiddle - 70, 40}, {kMiddle - 110, 120}, lapelLine, 3);
    Line(p, {kMiddle + 70, 40}, {kMiddle + 110, 120}, lapelLine, 3);
    Line(p, {kMiddle, 250}, {kMiddle, kHeight}, lapelLine, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(lapelLine);
    for (int y : {290, 350}) p.drawEllipse(QPoint(kMiddle + 14, y), 6, 6);
}

void Suit4(QPainter& p)
{
    Jacket(p, QColor(32, 38, 62), QColor(16, 18, 30), QColor(244, 243, 236), QColor(168, 26, 34), QColor());
}

void Suit1(QPainter& p)
{
    Jacket(p, QColor(92, 94, 100), QColor(58, 60, 64), QColor(196, 214, 236), QColor(30, 52, 120),
           QColor(190, 170, 60));
}

void Blouse(QPainter& p, QColor cloth, QColor seam, bool pointedCollar)
{
    Fill(p, Body(70), cloth);
    if (pointedCollar) {
        // A V neckline with a collar laid open on each side.
        Fill(p, Poly({{kMiddle - 70, 0}, {kMiddle + 70, 0}, {kMiddle, 120}}), Qt::white);
        const QColor collar = cloth.darker(108);
        Fill(p, Poly({{kMiddle - 70, 0}, {kMiddle - 118, 14}, {kMiddle - 60, 96}, {kMiddle - 30, 68}}), collar);
        Fill(p, Poly({{kMiddle + 70, 0}, {kMiddle + 118, 14}, {kMiddle + 60, 96}, {kMiddle + 30, 68}}), collar);
        Line(p, {kMiddle - 118, 14}, {kMiddle - 60, 96}, seam, 2);
        Line(p, {kMiddle + 118, 14}, {kMiddle + 60, 96}, seam, 2);
    } else {
        NeckOpening(p, 72, 70);
        // A band along the round neckline.
        p.setPen(QPen(seam, 4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRect(kMiddle - 76, -74, 152, 148), 180 * 16, 180 * 16);
    }
    // Buttons down the front, seams of the sleeves.
    p.setPen(Qt::NoPen);
    p.setBrush(seam);
    for (int y = pointedCollar ? 150 : 110; y < kHeight; y += 55) p.drawEllipse(QPoint(kMiddle, y), 5, 5);
    Line(p, {40, 80}, {70, kHeight}, seam, 2);
    Line(p, {kWidth - 40, 80}, {kWidth - 70, kHeight}, seam, 2);
}

void Blouse1(QPainter& p)
{
    Blouse(p, QColor(128, 30, 58), QColor(84, 16, 36), false);
}

void Blouse2(QPainter& p)
{
    Blouse(p, QColor(236, 228, 204), QColor(150, 136, 104), true);
}

bool Make(const QString& path, const std::function<void(QPainter&)>& draw)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    p.end();
    return img.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeCostumes folder\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = Make(out + "Suit4.bmp", Suit4);
    ok = Make(out + "Suit1.bmp", Suit1) && ok;
    ok = Make(out + "Blouse1.bmp", Blouse1) && ok;
    ok = Make(out + "Blouse2.bmp", Blouse2) && ok;
    return ok ? 0 : 1;
}
