// Makes the program's sample photos from a studio portrait (a public-domain photograph):
//   MakeSamples <portrait.png> <SampPhot folder>
// SampleCol.jpg (colour), SampleBW.jpg (grey) and Obrazec.bmp (24-bit colour).
// Build: g++ -std=c++20 -fPIC MakeSamples.cpp $(pkg-config --cflags --libs Qt6Gui) -o MakeSamples

#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeSamples portrait.png folder\n");
        return 2;
    }
    const QImage loaded = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB888);
    if (loaded.isNull()) return 1;
    // Pixels only: the source's text fields are not carried into the samples.
    const QImage src = QImage(loaded.constBits(), loaded.width(), loaded.height(), loaded.bytesPerLine(),
                              QImage::Format_RGB888).copy();
    const QString out = QString::fromLocal8Bit(argv[2]);
    bool ok = src.save(out + "/SampleCol.jpg", "JPG", 90);
    ok = src.convertToFormat(QImage::Format_Grayscale8).save(out + "/SampleBW.jpg", "JPG", 90) && ok;
    ok = src.save(out + "/Obrazec.bmp", "BMP") && ok;
    return ok ? 0 : 1;
}
