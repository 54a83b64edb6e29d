#include "imaging/Codecs.h"

#include "imaging/Depth.h"
#include "imaging/KitErrors.h"
#include "imaging/PcdCodec.h"
#include "imaging/PsdCodec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace imaging {

namespace {

const char* SniffFormat(const QByteArray& d)
{
    auto starts = [&](const char* sig, int n) { return d.size() >= n && std::memcmp(d.constData(), sig, std::size_t(n)) == 0; };
    if (starts("BM", 2)) return "bmp";
    if (starts("\xFF\xD8\xFF", 3)) return "jpeg";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
    if (starts("\x89PNG\r\n\x1A\n", 8)) return "png";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tiff";
    return nullptr;
}

// An uncompressed BMP is complete when its rows all lie inside the data (a compressed one
// is left to its reader).
bool BmpIsComplete(const QByteArray& d)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData());
    const qsizetype n = d.size();
    auto le16 = [&](qsizetype i) { return qint64(p[i] | p[i + 1] << 8); };
    auto le32 = [&](qsizetype i) { return qint64(qint32(p[i] | p[i + 1] << 8 | p[i + 2] << 16 | quint32(p[i + 3]) << 24)); };
    if (n < 26) return false;
    const qint64 offset = le32(10);
    qint64 width = 0, height = 0, bits = 0;
    if (le32(14) == 12) {
        width = le16(18);
        height = le16(20);
        bits = le16(24);
    } else {
        if (n < 34) return false;
        const qint64 compression = le32(30);
        if (compression != 0 && compression != 3) return true;
        width = le32(18);
        height = std::llabs(le32(22));
        bits = le16(28);
    }
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return offset >= 0 && offset + stride * height <= n;
}

// A JPEG stream is complete when its markers lead to the end-of-image marker.
bool JpegIsComplete(const QByteArray& d)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData());
    const qsizetype n = d.size();
    qsizetype i = 2;
    while (i + 1 < n) {
        if (p[i] != 0xFF) return false;
        unsigned char m = p[i + 1];
        if (m == 0xFF) { ++i; continue; }  // fill byte
        i += 2;
        if (m == 0xD9) return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (i + 1 >= n) return false;
        const qsizetype len = (qsizetype(p[i]) << 8) | p[i + 1];
        if (len < 2) return false;
        i += len;
        if (m == 0xDA) {
            // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
            for (;;) {
                const void* ff = i < n ? std::memchr(p + i, 0xFF, std::size_t(n - i)) : nullptr;
                if (!ff) return false;
                i = static_cast<const unsigned char*>(ff) - p;
                if (i + 1 >= n) return false;
                const unsigned char next = p[i + 1];
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                    i += next == 0xFF ? 1 : 2;
                    continue;
                }
                break;
            }
        }
    }
    return false;
}

// The picture size that a file's header announces (invalid when it cannot tell).
QSize AnnouncedSize(const QByteArray& d, const char* format)
{
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData());
    const qsizetype n = d.size();
    auto le32 = [&](qsizetype i) { return qint64(qint32(p[i] | p[i + 1] << 8 | p[i + 2] << 16 | quint32(p[i + 3]) << 24)); };
    auto be32 = [&](qsizetype i) { return qint64(quint32(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]); };
    auto be16 = [&](qsizetype i) { return int(p[i] << 8 | p[i + 1]); };
    auto clampInt = [](qint64 v) { return int(std::min<qint64>(std::llabs(v), INT32_MAX)); };
    if (!std::strcmp(format, "bmp") && n >= 26) {
        if (le32(14) == 12) return QSize(p[18] | p[19] << 8, p[20] | p[21] << 8);
        return QSize(clampInt(le32(18)), clampInt(le32(22)));
    }
    if (!std::strcmp(format, "png") && n >= 24) return QSize(clampInt(be32(16)), clampInt(be32(20)));
    if (!std::strcmp(format, "gif") && n >= 10) return QSize(p[6] | p[7] << 8, p[8] | p[9] << 8);
    if (!std::strcmp(format, "jpeg")) {
        qsizetype i = 2;
        while (i + 3 < n && p[i] == 0xFF) {
            const unsigned char m = p[i + 1];
            if (m == 0xFF) { ++i; continue; }
            const qsizetype len = be16(i + 2);
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                if (i + 9 > n) break;
                return QSize(be16(i + 7), be16(i + 5));
            }
            if (m == 0xDA || len < 2) break;
            i += 2 + len;
        }
    }
    return {};
}

int DpiOf(int dotsPerMeter)
{
    return dotsPerMeter > 0 ? int(std::lround(dotsPerMeter * 0.0254)) : 0;
}

int DotsPerMeterOf(int dpi)
{
    return int(std::lround(dpi / 0.0254));
}

void PutLE(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// A bottom-up uncompressed BMP of 24, 8 or 1 bits per pixel, written to `out` a band of rows
// at a time (no copy of the whole file in memory). False when a write fails.
bool WriteBmp(QIODevice& out, const QImage& img, int bits, int dpiX, int dpiY)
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
    if (out.write(b) != b.size()) return false;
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
        if (out.write(band) != band.size()) return false;
    }
    return true;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) RaiseKitError(kerr::FileWrite);
    if (f.write(bytes) != bytes.size() || !f.commit()) RaiseKitError(kerr::FileWrite);
}

// libjpeg reports fatal errors through error_exit; we jump back and raise the kit error
// outside libjpeg's frames.
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated = false;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void JpegMessage(j_common_ptr cinfo, int level)
{
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (level < 0 && e->mgr.msg_code == JWRN_JPEG_EOF) e->truncated = true;
}

// Decodes grey and colour JPEG straight into the picture's rows. Returns false for a kind
// (CMYK) that the general reader handles; raises the kit's errors for bad data.
bool DecodeJpeg(const QByteArray& data, QImage& out, int& dpiX, int& dpiY, QImage* reuse)
{
    jpeg_decompress_struct cinfo;
    JpegErrors err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegMessage;
    long failure = 0;
    bool handled = true;
    QImage img;
    // Nothing with a destructor may live between setjmp and the jumps below except `img`,
    // which is declared before it.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        RaiseKitError(kerr::FileRead);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width < 1 || cinfo.image_height < 1) {
        failure = kerr::InvalidSize;
    } else if (qint64(cinfo.image_width) > kMaxPictureBytes / 4 / qint64(cinfo.image_height)) {
        failure = kerr::NoMemory;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        handled = false;
    } else {
        const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        const QSize size(int(cinfo.output_width), int(cinfo.output_height));
        const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
        if (reuse && reuse->isDetached() && reuse->size() == size && reuse->format() == format)
            img.swap(*reuse);
        else
            img = AllocateImage(size.width(), size.height(), format);
        if (img.isNull()) {
            failure = kerr::NoMemory;
        } else {
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = img.scanLine(int(cinfo.output_scanline));
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            if (cinfo.density_unit == 1) {
                dpiX = cinfo.X_density;
                dpiY = cinfo.Y_density;
            } else if (cinfo.density_unit == 2) {
                dpiX = int(std::lround(cinfo.X_density * 2.54));
                dpiY = int(std::lround(cinfo.Y_density * 2.54));
            }
        }
    }
    jpeg_destroy_decompress(&cinfo);
    if (failure) RaiseKitError(failure);
    if (err.truncated) RaiseKitError(kerr::FileRead);
    if (handled) out = std::move(img);
    return handled;
}

}  // namespace

void CheckPictureSize(qint64 width, qint64 height)
{
    if (width < 1 || height < 1) RaiseKitError(kerr::InvalidSize);
    if (width > kMaxPictureBytes / 4 / height) RaiseKitError(kerr::NoMemory);
}

Picture LoadPictureFromMemory(const QByteArray& data, QImage* reuse)
{
    // Photoshop and Photo CD files have readers of their own, chosen by the signature only.
    if (IsPsd(data)) return DecodePsd(data);
    if (IsPhotoCd(data)) return DecodePhotoCd(data);
    const char* format = SniffFormat(data);
    if (!format) RaiseKitError(kerr::InvalidFormat);
    const bool jpeg = std::strcmp(format, "jpeg") == 0;
    if (jpeg && !JpegIsComplete(data)) RaiseKitError(kerr::FileRead);
    if (jpeg) {
        QImage img;
        int dpiX = 0, dpiY = 0;
        if (DecodeJpeg(data, img, dpiX, dpiY, reuse)) {
            Picture pic(std::move(img));
            pic.SetResolution(dpiX, dpiY);
            return pic;
        }
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    QSize size = AnnouncedSize(data, format);
    if (!size.isValid()) size = reader.size();
    if (size.isValid()) CheckPictureSize(size.width(), size.height());
    if (!std::strcmp(format, "bmp") && !BmpIsComplete(data)) RaiseKitError(kerr::FileRead);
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) RaiseKitError(kerr::CannotOpen);
    if (f.size() > kMaxPictureBytes) RaiseKitError(kerr::NoMemory);
    if (f.size() > 0) {
        // Decode straight from the mapped file: no copy of a large photo.
        if (uchar* mapped = f.map(0, f.size())) {
            const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), f.size());
            return LoadPictureFromMemory(view);
        }
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) RaiseKitError(kerr::FileRead);
    return LoadPictureFromMemory(data);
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
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !WriteBmp(f, ImageAtDepth(pic, bits), bits, dpiX, dpiY) || !f.commit())
            RaiseKitError(kerr::FileWrite);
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
    WriteBytes(path, buffer.data());
}

}  // namespace imaging
