// Band work on several threads: where the bands write, and what a band that fails does to
// the call.

#include "imaging/KitErrors.h"
#include "imaging/PixelLoops.h"

#include "core/NumberedError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace imaging::test {
namespace {

// Large enough for the helper threads to take part.
constexpr int kWidth = 1024, kHeight = 2048;
constexpr qint64 kPixels = qint64(kWidth) * kHeight;

QImage Pattern()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return img;
}

// Every pixel of a band's rows inverted.
void Invert(const BandRows& out, int first, int last)
{
    for (int y = first; y < last; ++y) {
        QRgb* row = out.Pixels(y);
        for (int x = 0; x < out.Width(); ++x) row[x] ^= 0x00ffffffu;
    }
}

QImage Inverted(const QImage& img)
{
    QImage own = img.copy();
    own.invertPixels();
    return own;
}

// A latch: threads wait until it is opened once.
class Latch {
public:
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(RowBands, BandsWriteIntoPixelsOfTheTargetsOwnThatNoOtherHolderSees)
{
    if (RowBandCount(kHeight, kPixels) < 2) GTEST_SKIP() << "the bands get one thread only on this machine";
    const QImage original = Pattern();
    {
        QImage copy = original;
        QImage target = copy;
        ForRowBands(target, kHeight, kPixels, Invert);
        EXPECT_TRUE(target == Inverted(original));
        EXPECT_TRUE(copy == original);
    }
    {
        // Pixels in a buffer the target may only read.
        std::vector<uchar> buffer(std::size_t(original.sizeInBytes()));
        std::memcpy(buffer.data(), original.constBits(), buffer.size());
        const std::vector<uchar> before = buffer;
        QImage target(static_cast<const uchar*>(buffer.data()), kWidth, kHeight, original.bytesPerLine(),
                      QImage::Format_RGB32);
        ForRowBands(target, kHeight, kPixels, Invert);
        EXPECT_TRUE(target == Inverted(original));
        EXPECT_TRUE(buffer == before);
    }
}

TEST(RowBands, ANullTargetHasNoBands)
{
    QImage none;
    int calls = 0;
    ForRowBands(none, 0, 0, [&](const BandRows&, int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(none.isNull());
}

// Counts the bands in their function while they run.
class Running {
public:
    explicit Running(std::atomic<int>& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    std::atomic<int>& count_;
};

struct FailureCase {
    const char* what;
    bool onHelper;         // the failing band runs on a helper thread, else on the caller's
    bool outOfMemory;      // std::bad_alloc, else the kit's numbered error
    long expectedNumber;   // what the error handlers see
};

// The caller's band and a helper's band run at the same time, one of them fails: the call
// raises that error once both have ended, and the helpers take the next call's bands as before.
TEST(RowBands, AFailingBandOnAnyThreadReachesTheCallerOnceEveryBandHasEnded)
{
    if (RowBandCount(kHeight, kPixels) < 2) GTEST_SKIP() << "the bands get one thread only on this machine";
    const FailureCase cases[] = {
        {"kit error on a helper", true, false, kerr::NoMemory},
        {"kit error on the caller", false, false, kerr::NoMemory},
        {"no memory on a helper", true, true, vt::err::OutOfMemory},
        {"no memory on the caller", false, true, vt::err::OutOfMemory},
    };
    const auto caller = std::this_thread::get_id();
    for (const FailureCase& c : cases) {
        std::atomic<int> running{0}, started{0};
        Latch helperIn, callerFailing;
        QImage target = Pattern();
        auto fail = [&] {
            if (c.outOfMemory) throw std::bad_alloc();
            RaiseKitError(kerr::NoMemory);
        };
        vt::ErrorInfo info;
        try {
            ForRowBands(target, kHeight, kPixels, [&](const BandRows& out, int first, int last) {
                const Running band(running);
                ++started;
                if (std::this_thread::get_id() == caller) {
                    // A helper is in a band of its own before the caller's goes on.
                    helperIn.Wait();
                    if (!c.onHelper) {
                        callerFailing.Open();
                        fail();
                    }
                } else {
                    helperIn.Open();
                    if (c.onHelper) fail();
                    // Still working when the caller's band fails.
                    callerFailing.Wait();
                }
                Invert(out, first, last);
            });
            ADD_FAILURE() << c.what << ": no error";
        } catch (...) {
            info = vt::CurrentErrorInfo();
            EXPECT_EQ(running.load(), 0) << c.what << ": a band still runs";
        }
        EXPECT_EQ(info.number, c.expectedNumber) << c.what;
        // No band of the failed call starts later.
        const int startedByTheCall = started.load();
        QImage next = Pattern();
        ForRowBands(next, kHeight, kPixels, Invert);
        EXPECT_EQ(started.load(), startedByTheCall) << c.what;
        EXPECT_TRUE(next == Inverted(Pattern())) << c.what;
    }
}

}  // namespace
}  // namespace imaging::test
