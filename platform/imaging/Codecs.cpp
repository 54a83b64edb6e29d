#include "imaging/Codecs.h"

#include "imaging/BmpCodec.h"
#include "imaging/CodecParts.h"
#include "imaging/Depth.h"
#include "imaging/JpegCodec.h"
#include "imaging/KitErrors.h"
#include "imaging/PcdCodec.h"
#include "imaging/PsdCodec.h"
#include "imaging/TiffCodec.h"

#include "core/RecordFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

namespace imaging {

namespace {

// Formats read through Qt's image readers; the others have readers of their own.
const char* SniffFormat(const QByteArray& d)
{
    auto starts = [&](const char* sig, int n) { return d.size() >= n && std::memcmp(d.constData(), sig, std::size_t(n)) == 0; };
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
    if (starts("\x89PNG\r\n\x1A\n", 8)) return "png";
    return nullptr;
}

// Qt's GIF reader makes (and clears) a picture the size of the logical screen as soon as it
// meets the first image of the file, before it reads any of that image's data, and gives
// whatever it read of a file that ends inside those data. So the file is followed to the end
// of the first image's data first: 20007 for a file that ends before or inside them (pixel
// data cut short, which every reader refuses) or that no decoder could read on from there.
// The screen is not held against the image: a small image on a large screen is a real
// picture, filled with the background, and the caller refuses only a screen beyond the
// picture-size limit (20001). Returns the size the reader will give the picture.
QSize GifScreen(const QByteArray& d)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData());
    const qsizetype n = d.size();
    auto le16 = [&](qsizetype i) { return int(p[i] | p[i + 1] << 8); };
    auto colourTable = [](unsigned flags) { return flags & 0x80 ? qsizetype(3) * (2 << (flags & 7)) : 0; };
    if (n < 13) RaiseKitError(kerr::FileRead);
    qsizetype i = 13 + colourTable(p[10]);
    // Skips a chain of data blocks (each a length byte and its bytes, up to a length of 0);
    // false when the file ends before the chain does.
    auto chain = [&]() {
        while (i < n) {
            const int length = p[i++];
            if (length == 0) return true;
            i += length;
        }
        return false;
    };
    for (;;) {
        if (i >= n) RaiseKitError(kerr::FileRead);
        const unsigned char introducer = p[i++];
        if (introducer == 0x21) {  // an extension: its label, then its blocks
            if (i >= n) RaiseKitError(kerr::FileRead);
            const unsigned char label = p[i++];
            // The reader takes the first block of a graphic control or application
            // extension whole, even an empty one.
            if ((label == 0xF9 || label == 0xFF) && i < n) i += 1 + p[i];
            if (!chain()) RaiseKitError(kerr::FileRead);
            continue;
        }
        if (introducer != 0x2C || n - i < 9) RaiseKitError(kerr::FileRead);  // the trailer, or no image
        const int left = le16(i), top = le16(i + 2), width = le16(i + 4), height = le16(i + 6);
        i += 9 + colourTable(p[i + 8]);
        if (i >= n || p[i] > 12) RaiseKitError(kerr::FileRead);  // the LZW code size
        ++i;
        if (!chain()) RaiseKitError(kerr::FileRead);
        // A side of 0 is the image's extent, as the reader takes it.
        return QSize(le16(6) ? le16(6) : left + width, le16(8) ? le16(8) : top + height);
    }
}

// The picture size that a file's header announces (invalid when it cannot tell). A PNG
// whose first chunk is not its header is no PNG.
QSize AnnouncedSize(const QByteArray& d, const char* format)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData());
    const qsizetype n = d.size();
    auto be32 = [&](qsizetype i) { return qint64(quint32(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]); };
    auto clampInt = [](qint64 v) { return int(std::min<qint64>(v, INT32_MAX)); };
    if (!std::strcmp(format, "png")) {
        if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) RaiseKitError(kerr::InvalidFormat);
        return QSize(clampInt(be32(16)), clampInt(be32(20)));
    }
    if (!std::strcmp(format, "gif")) return GifScreen(d);
    return {};
}

// The whole file in memory, in a buffer of the pool that large pictures use (a fresh
// buffer of that size would cost more to fault in than the file costs to read). Pictures are
// never decoded from a mapping of their file: a file that another program cuts short while
// it loads would end the program with a signal.
void ReadWholeFile(const QString& path, std::optional<PooledBytes>& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) RaiseKitError(kerr::CannotOpen);
    const qint64 size = f.size();
    if (size > kMaxPictureBytes) RaiseKitError(kerr::NoMemory);
    bytes.emplace(std::size_t(size));
    if (!bytes->Data()) RaiseKitError(kerr::NoMemory);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = f.read(bytes->Data() + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    // A file that shrank while it was read.
    if (got < size || f.error() != QFileDevice::NoError) RaiseKitError(kerr::FileRead);
}

int DotsPerMeterOf(int dpi)
{
    return int(std::lround(dpi / 0.0254));
}

void PutLE(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

void Put(vt::rec::AtomicFile& out, const QByteArray& bytes)
{
    out.Write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// A bottom-up uncompressed BMP of 24, 8 or 1 bits per pixel, written to `out` a band of rows
// at a time (no copy of the whole file in memory).
void WriteBmp(vt::rec::AtomicFile& out, const QImage& img, int bits, int dpiX, int dpiY)
{
    const int w = img.width(), h = img.height();
    const int stride = ((w * bits + 31) / 32) * 4;
    const int colours = bits == 24 ? 0 : (1 << bits);
    const quint32 offset = 14 + 40 + quint32(colours) * 4;
    QByteArray b;
    b.append("BM", 2);
    PutLE(b, offset + quint32(stride) * quint32(h), 4);
    PutLE(b, 0, 4);
    PutLE(b, offset, 4);
    PutLE(b, 40, 4);
    PutLE(b, quint32(w), 4);
    PutLE(b, quint32(h), 4);
    PutLE(b, 1, 2);
    PutLE(b, quint32(bits), 2);
    PutLE(b, 0, 4);
    PutLE(b, quint32(stride) * quint32(h), 4);
    PutLE(b, quint32(DotsPerMeterOf(dpiX)), 4);
    PutLE(b, quint32(DotsPerMeterOf(dpiY)), 4);
    PutLE(b, quint32(colours), 4);
    PutLE(b, 0, 4);
    if (colours) {
        const auto table = img.colorTable();
        for (int i = 0; i < colours; ++i) {
            const QRgb c = i < table.size() ? table[i] : 0;
            b.append(char(qBlue(c)));
            b.append(char(qGreen(c)));
            b.append(char(qRed(c)));
            b.append(char(0));
        }
    }
    Put(out, b);
    const int bandRows = std::max(1, (1 << 20) / std::max(1, stride));
    QByteArray band;
    for (int y = h - 1; y >= 0;) {
        const int rows = std::min(bandRows, y + 1);
        band.fill('\0', qsizetype(stride) * rows);
        for (int r = 0; r < rows; ++r, --y) {
            char* o = band.data() + qsizetype(stride) * r;
            if (bits == 24) {
                const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    o[3 * x] = char(qBlue(in[x]));
                    o[3 * x + 1] = char(qGreen(in[x]));
                    o[3 * x + 2] = char(qRed(in[x]));
                }
            } else if (bits == 8) {
                std::memcpy(o, img.constScanLine(y), std::size_t(w));
            } else {
                std::memcpy(o, img.constScanLine(y), std::size_t((w + 7) / 8));
            }
        }
        Put(out, band);
    }
}

// 20005 for the file at `path`, named before the kit's text as every failed write names its
// file: "Не удалось записать файл <path>" CR "Ошибка при записи файла".
[[noreturn]] void RaiseWriteError(const QString& path)
{
    vt::RaiseError(kerr::FileWrite, vt::FileFailureText(vt::FileAction::Write, path.toStdString(), KitErrorText(kerr::FileWrite)));
}

// Writes the file at `path` whole or not at all: `write` hands its bytes to the file, which
// takes the place of what stood under the name only once every byte is on the disk. Any
// failure of the file is 20005 naming it; the old file, if any, is left as it was.
template <typename Write>
void WriteWhole(const QString& path, Write write)
{
    try {
        vt::rec::AtomicFile file{std::filesystem::path(QFile::encodeName(path).toStdString())};
        write(file);
        file.Commit();
    } catch (const vt::NumberedError&) {
        RaiseWriteError(path);
    }
}

}  // namespace

void CheckPictureSize(qint64 width, qint64 height)
{
    if (width < 1 || height < 1) RaiseKitError(kerr::InvalidSize);
    if (width > kMaxPictureBytes / 4 / height) RaiseKitError(kerr::NoMemory);
}

Picture LoadPictureFromMemory(const QByteArray& data, QImage* reuse)
{
    // The signature decides, never the file's name.
    if (IsPsd(data)) return DecodePsd(data);
    if (IsPhotoCd(data)) return DecodePhotoCd(data);
    if (IsJpeg(data)) return DecodeJpeg(data, reuse);
    if (IsBmp(data)) return DecodeBmp(data);
    if (IsTiff(data)) return DecodeTiff(data);
    const char* format = SniffFormat(data);
    if (!format) RaiseKitError(kerr::InvalidFormat);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    QSize size = AnnouncedSize(data, format);
    if (!size.isValid()) size = reader.size();
    if (size.isValid()) CheckPictureSize(size.width(), size.height());
    QImageReader::setAllocationLimit(int(kMaxPictureBytes >> 20));
    QImage img;
    if (!reader.read(&img) || img.isNull()) {
        switch (reader.error()) {
        case QImageReader::UnsupportedFormatError: RaiseKitError(kerr::InvalidFormat);
        case QImageReader::DeviceError: RaiseKitError(kerr::CannotOpen);
        default: RaiseKitError(kerr::FileRead);
        }
    }
    const int dpiX = DpiOf(img.dotsPerMeterX()), dpiY = DpiOf(img.dotsPerMeterY());
    Picture pic(std::move(img));
    pic.SetResolution(dpiX, dpiY);
    return pic;
}

Picture LoadPicture(const QString& path)
{
    if (path.trimmed().isEmpty()) RaiseKitError(kerr::BadFileName);
    const QFileInfo info(path);
    if (!info.exists()) RaiseKitError(kerr::FileNotFound);
    if (info.isDir()) RaiseKitError(kerr::CannotOpen);
    std::optional<PooledBytes> bytes;
    ReadWholeFile(path, bytes);
    // The decoders only read the bytes and keep nothing of them.
    return LoadPictureFromMemory(QByteArray::fromRawData(bytes->Data(), qsizetype(bytes->Size())));
}

void SavePicture(const Picture& pic, const QString& path, FileType type, int bits, int quality)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (path.trimmed().isEmpty()) RaiseKitError(kerr::BadFileName);
    if (quality < 0 || quality > 100) RaiseKitError(kerr::InvalidParameter);
    const int dpiX = pic.ResolutionX(), dpiY = pic.ResolutionY();

    if (type == FileType::BMP) {
        if (bits == 32) bits = 24;
        if (bits != 24 && bits != 8 && bits != 1) RaiseKitError(kerr::InvalidParameter);
        const QImage img = ImageAtDepth(pic, bits);
        WriteWhole(path, [&](vt::rec::AtomicFile& file) { WriteBmp(file, img, bits, dpiX, dpiY); });
        return;
    }
    QImage img = pic.GrayscaleState() ? pic.Image().convertToFormat(QImage::Format_Grayscale8)
                                      : ImageAtDepth(pic, 24);
    img.setDotsPerMeterX(DotsPerMeterOf(dpiX));
    img.setDotsPerMeterY(DotsPerMeterOf(dpiY));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type == FileType::JPEG ? "jpeg" : "tiff");
    if (type == FileType::JPEG) writer.setQuality(quality > 0 ? quality : 75);
    if (!writer.write(img)) RaiseKitError(kerr::FileWrite);
    WriteWhole(path, [&](vt::rec::AtomicFile& file) { Put(file, buffer.data()); });
}

}  // namespace imaging
