/*
 * Saves small generated pictures as BMP, JPEG and TIFF, loads them back and compares pixels, depth
 * and resolution, then checks the error numbers raised for bad input and failed saves. The
 * full-disk test is the most involved: PrivateFileSystem tries to mount a tiny disk, Noise makes
 * pictures that hardly compress, and SaveWithRoom leaves too few bytes free, saves, and inspects
 * what the failed save left behind. Where no private mount is possible, a file size limit replaces
 * the full disk.
 */
#include "imaging/Codecs.h"
#include "imaging/Depth.h"
#include "imaging/KitErrors.h"

#include "FileSizeLimit.h"
#include "PrivateMounts.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace imaging;
using namespace imaging::test;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure this leaves the helper alone; the calling test runs on with the failure recorded.
    // The QFile destructor closes the file, so the bytes are written out by the time the helper
    // returns.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // EXPECT rather than ASSERT, because a fatal assertion expands to a plain return, which a
    // function with a result cannot contain.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

}  // namespace

TEST(Codecs, SaveThenLoadKeepsDepthPixelsAndResolution)
{
    struct Case {
        const char* name;
        FileType type;
        int bits;
        bool lossless;
        int loadedBits;
    };
    const Case cases[] = {
        {"c24.bmp", FileType::BMP, 24, true, 24},
        {"c8.bmp", FileType::BMP, 8, true, 8},  // few colours: the palette holds them exactly
        {"c1.bmp", FileType::BMP, 1, false, 1},
        {"c.jpg", FileType::JPEG, 24, false, 24},
        {"c.tif", FileType::TIFF, 24, true, 24},
    };
    // Four flat quadrants: black, white, red, blue.
    Picture pic = Flat(16, 12, 0x000000);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            pic.Pixels().setPixel(x, y, x < 8 ? (y < 6 ? 0xff000000u : 0xffffffffu) : (y < 6 ? 0xffff0000u : 0xff0000ffu));
    // Unequal values reveal swapped axes. BMP stores whole pixels per metre, so 300 dpi becomes
    // 11811, or 299.9994 dpi, and loading must round to give 300 again.
    pic.SetResolution(300, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavePicture(pic, TempPath(c.name), c.type, c.bits, 95);
        const Picture back = LoadPicture(TempPath(c.name));
        EXPECT_EQ(back.Width(), 16);
        EXPECT_EQ(back.Height(), 12);
        EXPECT_EQ(back.BitsPerPixel(), c.loadedBits);
        EXPECT_EQ(back.ResolutionX(), 300);
        EXPECT_EQ(back.ResolutionY(), 150);
        if (c.lossless) {
            // The corners touch all four quadrants: (0,0) black, (15,0) red, (0,11) white, (15,11)
            // blue.
            for (int y : {0, 11})
                for (int x : {0, 15}) EXPECT_EQ(At(back, x, y), At(pic, x, y)) << x << "," << y;
        } else if (c.bits == 1) {
            // One bit per pixel cannot hold red or blue, so the comparison keeps to the black and
            // white quadrants on the left.
            EXPECT_EQ(At(back, 0, 0), 0x000000u);
            EXPECT_EQ(At(back, 0, 11), 0xffffffu);
        } else {
            // (12,3) lies inside the red quadrant, away from its borders, where JPEG blurs most.
            const QRgb p = back.Image().pixel(12, 3);
            EXPECT_GT(qRed(p), 230);
            EXPECT_LT(qBlue(p), 25);
        }
    }
}

TEST(Codecs, BmpHeaderCarriesTheRequestedBitsAndResolution)
{
    Picture pic = Gradient(37, 5);  // odd width: row padding matters
    pic.SetResolution(200, 200);
    for (int bits : {24, 8, 1}) {
        SavePicture(pic, TempPath("hdr.bmp"), FileType::BMP, bits);
        const QByteArray b = ReadFile(TempPath("hdr.bmp"));
        ASSERT_GE(b.size(), 54);
        EXPECT_EQ(quint8(b[28]), bits);
        // The field is little-endian. The top byte is cast before its shift, since a byte of 128
        // or more shifted by 24 would not fit a signed int.
        const quint32 dpm = quint8(b[38]) | quint8(b[39]) << 8 | quint8(b[40]) << 16 | quint32(quint8(b[41])) << 24;
        EXPECT_EQ(dpm, 7874u);  // 200 dpi
        // Rows are padded to whole 4-byte words. At 24 bits, 37 pixels take 111 bytes and the
        // stride is 112; at 8 bits it is 40, at 1 bit 8. With 4 bytes per palette entry the three
        // files come to 614, 1278 and 102 bytes.
        const int stride = ((37 * bits + 31) / 32) * 4;
        const int colours = bits == 24 ? 0 : 1 << bits;
        EXPECT_EQ(b.size(), 54 + colours * 4 + stride * 5);
    }
}

TEST(Codecs, EightBitColourGetsAPaletteCloseToTheColours)
{
    // Many colours: the saved 8-bit picture must stay close on average, not collapse.
    const Picture pic = Gradient(64, 64);
    SavePicture(pic, TempPath("many.bmp"), FileType::BMP, 8);
    const Picture back = LoadPicture(TempPath("many.bmp"));
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.GrayscaleState(), 0);
    long long err = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = pic.Image().pixel(x, y), b = back.Image().pixel(x, y);
            err += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // The mean error per channel must stay under 6 levels; single pixels may be further off.
    EXPECT_LT(double(err) / (64 * 64 * 3), 6.0);
}

TEST(Codecs, GreyPicturesStayGrey)
{
    // The levels run from 0 to 19 * 12 + 9 = 237, so none overflows a byte. The pixel checked
    // below is 10 * 12 + 5 = 125, with 4 levels of slack for JPEG alone.
    const Picture grey = GreyPicture(20, 10, [](int x, int y) { return x * 12 + y; });
    for (auto [name, type, bits] : {std::tuple{"g.bmp", FileType::BMP, 8}, std::tuple{"g.jpg", FileType::JPEG, 24},
                                    std::tuple{"g.tif", FileType::TIFF, 24}}) {
        SCOPED_TRACE(name);
        SavePicture(grey, TempPath(name), type, bits);
        const Picture back = LoadPicture(TempPath(name));
        EXPECT_NE(back.GrayscaleState(), 0);
        EXPECT_EQ(back.BitsPerPixel(), 8);
        EXPECT_NEAR(GreyAt(back, 10, 5), 125, type == FileType::JPEG ? 4 : 0);
    }
}

TEST(Codecs, BadInputGivesTheKitNumbers)
{
    // A valid JPEG cut in the middle of its picture data.
    SavePicture(Gradient(64, 64), TempPath("whole.jpg"), FileType::JPEG, 24);
    const QByteArray jpeg = ReadFile(TempPath("whole.jpg"));
    // Two thirds of the file keeps the headers readable, so the failure has to come from the
    // picture data and be a read error, not an unknown format.
    WriteFile(TempPath("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3));
    // A valid BMP cut in its rows.
    SavePicture(Gradient(64, 64), TempPath("whole.bmp"), FileType::BMP, 24);
    WriteFile(TempPath("cut.bmp"), ReadFile(TempPath("whole.bmp")).chopped(10));
    WriteFile(TempPath("text.jpg"), "this is not a picture at all");
    // The explicit length 12 keeps the zero bytes; without it the array would end at the first
    // one, after four letters.
    WriteFile(TempPath("photo.psd"), QByteArray("8BPS\0\1\0\0\0\0\0\0", 12) + QByteArray(64, '\0'));
    WriteFile(TempPath("empty.bmp"), QByteArray());
    // A BMP header announcing 100000 x 100000 pixels.
    QByteArray huge("BM", 2);
    huge += QByteArray(8, '\0') + QByteArray("\x36\0\0\0", 4);  // pixels at offset 54
    // Little-endian fields: header size 40, width and height 0x000186A0 = 100000, one plane, 24
    // bits. With the 24 zero bytes below, the file ends at byte 54 and holds no rows, yet the size
    // must be refused as NoMemory before the lack of rows counts as a read error.
    const char info[] = {40, 0, 0, 0, char(0xA0), char(0x86), 1, 0, char(0xA0), char(0x86), 1, 0, 1, 0, 24, 0};
    huge += QByteArray(info, sizeof info) + QByteArray(24, '\0');
    WriteFile(TempPath("huge.bmp"), huge);

    struct Case {
        QString path;
        long number;
    };
    const Case cases[] = {
        {TempPath("cut.jpg"), kerr::FileRead},
        {TempPath("cut.bmp"), kerr::FileRead},
        {TempPath("text.jpg"), kerr::InvalidFormat},
        {TempPath("photo.psd"), kerr::InvalidFormat},
        {TempPath("empty.bmp"), kerr::InvalidFormat},
        {TempPath("huge.bmp"), kerr::NoMemory},
        {TempPath("missing.jpg"), kerr::FileNotFound},
        {QString(), kerr::BadFileName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { LoadPicture(c.path); }), c.number) << c.path.toStdString();
    }
    // A JPEG ends with a two-byte end marker. Dropping just that must still count as a cut file.
    EXPECT_EQ(ErrorOf([&] { LoadPictureFromMemory(jpeg.left(jpeg.size() - 2)); }), kerr::FileRead);
    EXPECT_EQ(LoadPictureFromMemory(jpeg).Width(), 64);
}

TEST(Codecs, FailedSaveLeavesTheOldFileAndRaises20005)
{
    const QString path = TempPath("keep.bmp");
    SavePicture(Flat(4, 4, 0x123456), path, FileType::BMP, 24);
    const QByteArray before = ReadFile(path);
    EXPECT_EQ(ErrorOf([&] { SavePicture(Flat(4, 4, 0), TempPath("no/such/folder/x.bmp"), FileType::BMP, 24); }),
              kerr::FileWrite);
    // This save aims at the existing file, so the comparison below shows that a refused depth is
    // noticed before the old contents are touched.
    EXPECT_EQ(ErrorOf([&] { SavePicture(Flat(4, 4, 0), path, FileType::BMP, 16); }), kerr::InvalidParameter);
    EXPECT_EQ(ReadFile(path), before);
}

// ---- A save that runs out of room ----

namespace fs = std::filesystem;

// A file system of 256 KiB of its own, mounted over the folder `dir` (made when missing) in a
// private mount namespace that a child process holds for as long as this lives; the test
// process reaches it under Path(). Invalid where the system allows no private mount namespace.
class PrivateFileSystem {
public:
    explicit PrivateFileSystem(const fs::path& dir)
    {
        fs::create_directories(dir);
        if (::pipe2(ready_, O_CLOEXEC) != 0 || ::pipe2(done_, O_CLOEXEC) != 0) return;
        // The thread stays inside RunWithPrivateMounts for as long as the child holds the mount,
        // so the constructor can go on and wait for the child's process id.
        holder_ = std::thread([this, dir] {
            const int status = vt::test::RunWithPrivateMounts([&] {
                ::close(done_[1]);
                const pid_t pid = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") == 0 ? ::getpid() : 0;
                if (::write(ready_[1], &pid, sizeof pid) != sizeof pid) return 1;
                char none;
                return int(::read(done_[0], &none, 1));  // until the test process closes its end
            });
            const pid_t none = 0;
            // No child ran to report a process id, so this thread sends 0; otherwise the
            // constructor would wait forever in its read.
            if (status == vt::test::kNoPrivateMounts) (void)!::write(ready_[1], &none, sizeof none);
        });
        pid_t pid = 0;
        if (::read(ready_[0], &pid, sizeof pid) == sizeof pid && pid > 0)
            path_ = fs::path("/proc") / std::to_string(pid) / "root" / dir.relative_path();
    }
    ~PrivateFileSystem()
    {
        ::close(done_[1]);
        if (holder_.joinable()) holder_.join();
        for (int fd : {ready_[0], ready_[1], done_[0]}) ::close(fd);
    }
    PrivateFileSystem(const PrivateFileSystem&) = delete;
    PrivateFileSystem& operator=(const PrivateFileSystem&) = delete;

    bool Valid() const { return !path_.empty(); }
    const fs::path& Path() const { return path_; }

private:
    // Carries the child's process id to the constructor; index 0 is the read end, index 1 the
    // write end.
    int ready_[2] = {-1, -1};
    // Carries no data: closing its write end is the signal for the child to stop.
    int done_[2] = {-1, -1};
    std::thread holder_;
    fs::path path_;
};

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saves `pic` as dir/photo with `room` bytes free, over an old file when `old` is not empty:
// 20005 naming the file, and the folder as it was. With `fill` the folder is a file system of
// its own, which a filler file fills but for `room` bytes; otherwise files may grow to `room`
// bytes only.
void SaveWithRoom(const fs::path& dir, const Picture& pic, FileType type, int bits, off_t room, const std::string& old,
                  bool fill)
{
    const fs::path target = dir / "photo";
    // Written before the space is used up, as there may be no room for it afterwards.
    if (!old.empty()) std::ofstream(target, std::ios::binary) << old;
    std::optional<vt::test::FileSizeLimit> limit;
    if (fill) {
        const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string page(4096, 'f');
        // Runs until a write falls short. The check that follows makes sure the reason was a full
        // disk and not some other error.
        while (::write(fd, page.data(), page.size()) == ssize_t(page.size())) {}
        ASSERT_EQ(errno, ENOSPC);
        const off_t full = ::lseek(fd, 0, SEEK_END);
        // Cutting the filler's tail frees `room` bytes; with 0 the disk stays full.
        ASSERT_EQ(::ftruncate(fd, full - room), 0);
        ::close(fd);
    } else {
        limit.emplace(rlim_t(room));
    }
    long number = 0;
    std::string text;
    try {
        SavePicture(pic, QString::fromStdString(target.string()), type, bits);
    } catch (const vt::NumberedError& e) {
        number = e.Number();
        text = e.Description();
    }
    // Lifts the size limit, if one was set, so that it covers the save and not anything the checks
    // write.
    limit.reset();
    EXPECT_EQ(number, kerr::FileWrite);
    EXPECT_NE(text.find(target.string()), std::string::npos) << text;
    if (old.empty()) EXPECT_FALSE(fs::exists(target));
    else EXPECT_TRUE(Contents(target) == old) << "the old file changed";
    // Also catches a temporary file left beside the target.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path() == target || entry.path().filename() == "filler") << entry.path();
}

// A picture that no coder makes much smaller: each pixel of its own colour.
Picture Noise(int w, int h)
{
    // The fixed seed gives the same pixels on each run, so the file sizes the test relies on do
    // not drift.
    std::mt19937 random(7);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    return Picture(img);
}

TEST(Codecs, SaveOntoAFullDiskRaises20005NamingTheFileAndLeavesNoCutFile)
{
    struct Case {
        const char* name;
        FileType type;
        int bits;
        int width, height;  // a file of 4 to 16 KiB, less than a write buffer holds
    };
    const Case cases[] = {
        {"BMP 24 bit", FileType::BMP, 24, 80, 60}, {"BMP 8 bit", FileType::BMP, 8, 80, 60},
        {"BMP 1 bit", FileType::BMP, 1, 256, 200}, {"JPEG", FileType::JPEG, 24, 128, 96},
        {"TIFF", FileType::TIFF, 24, 64, 48},
    };
    const fs::path base = vt::test::MakeTempDir("fulldisk");
    // A file system of its own where the system allows it, else the file size limit.
    const PrivateFileSystem own(base / "disk");
    // The constructor makes base/disk before it tries to mount, so the folder exists in either
    // case.
    const fs::path dir = own.Valid() ? own.Path() : base / "disk";
    for (const Case& c : cases) {
        for (int scale : {1, 8}) {
            const Picture pic = Noise(c.width * scale, c.height * scale);
            const QString whole = QString::fromStdString((base / "whole").string());
            SavePicture(pic, whole, c.type, c.bits);
            if (scale == 1) {
                // Above 4096 bytes, so that even the 4 KiB case is too tight; below 16384, so that
                // the data can sit in a buffer and the error may appear only when it is flushed.
                EXPECT_GT(QFileInfo(whole).size(), 4096) << c.name;
                EXPECT_LT(QFileInfo(whole).size(), 16384) << c.name;
            }
            for (off_t room : {off_t(4096), off_t(0)})
                for (const std::string& old : {std::string(), std::string("the photo saved before")}) {
                    SCOPED_TRACE(std::string(c.name) + (scale == 1 ? ", small" : ", large") +
                                 (room ? ", 4 KiB free" : ", no room") + (old.empty() ? "" : ", over an old file"));
                    // Also removes the last round's filler, without which the disk would still be
                    // full when the old file is written.
                    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
                    SaveWithRoom(dir, pic, c.type, c.bits, room, old, own.Valid());
                }
        }
    }
}

TEST(Codecs, ErrorsCarryTheKitText)
{
    try {
        RaiseKitError(kerr::FileNotFound);
        FAIL();
    } catch (const vt::NumberedError& e) {
        // The number is spelled out, so a changed constant fails here too.
        EXPECT_EQ(e.Number(), 20010);
        EXPECT_EQ(e.Description(), "Файл не найден");
    }
}
