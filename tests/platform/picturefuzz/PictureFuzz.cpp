// Feeds mutated Photoshop and Photo CD files through the picture loader. Any crash,
// sanitizer report, or failure other than the kit's numbers for a file that cannot be
// read is a fault.

#include "imaging/Codecs.h"

#include "core/NumberedError.h"

#include "PictureFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Overwrites a few bytes at places the input chooses, and may cut the file short.
void Damage(FuzzedDataProvider& in, QByteArray& file)
{
    const int edits = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < edits && !file.isEmpty(); ++i) {
        const auto at = in.ConsumeIntegralInRange<qsizetype>(0, file.size() - 1);
        file[at] = char(in.ConsumeIntegral<std::uint8_t>());
    }
    if (in.ConsumeBool() && !file.isEmpty()) file.truncate(in.ConsumeIntegralInRange<qsizetype>(0, file.size()));
}

// A well-formed small Photoshop file whose fields and levels come from the input.
QByteArray Photoshop(FuzzedDataProvider& in)
{
    vt::test::PsdSpec s;
    s.width = in.ConsumeIntegralInRange<int>(1, 48);
    s.height = in.ConsumeIntegralInRange<int>(1, 48);
    s.mode = in.PickValueInArray({1, 3, 4, 0, 2, 7, 8, 9});
    s.channels = in.ConsumeIntegralInRange<int>(1, 6);
    s.depth = in.PickValueInArray({8, 16, 1, 32});
    s.compression = in.ConsumeIntegralInRange<int>(0, 1);
    s.dpi = in.ConsumeIntegralInRange<int>(0, 1200);
    s.composite = in.ConsumeProbability<float>() > 0.05f;
    const std::vector<std::uint8_t> levels = in.ConsumeBytes<std::uint8_t>(64);
    s.sample = [&](int c, int x, int y) {
        if (levels.empty()) return 0;
        const int v = levels[std::size_t(c * 7 + x * 3 + y) % levels.size()];
        return s.depth == 16 ? v * 257 : v;
    };
    QByteArray file = vt::test::PsdFile(s);
    Damage(in, file);
    return file;
}

// A Photo CD pack: a grey pack written once, with its orientation and some of its picture
// bytes from the input. (The pack is large; building it anew for every input would leave
// little time for anything else.)
QByteArray PhotoCd(FuzzedDataProvider& in)
{
    static const QByteArray grey = vt::test::PhotoCdFile([](int x, int y) {
        return std::array<std::uint8_t, 3>{std::uint8_t(x ^ y), 156, 137};
    });
    QByteArray file = grey;
    file[0x0e02] = char(in.ConsumeIntegral<std::uint8_t>());
    const std::vector<std::uint8_t> levels = in.ConsumeBytes<std::uint8_t>(256);
    const auto at = in.ConsumeIntegralInRange<qsizetype>(0x30000, file.size() - 1);
    for (std::size_t i = 0; i < levels.size() && at + qsizetype(i) < file.size(); ++i) file[at + qsizetype(i)] = char(levels[i]);
    Damage(in, file);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    QByteArray file;
    // Photo CD packs are large and slow to decode (about 0.4 s under the sanitizers): one
    // input in 32. Raw bytes behind the signature: one in four.
    const int kind = in.ConsumeIntegralInRange<int>(0, 31);
    switch (kind < 31 ? kind % 4 : 4) {
    case 0: {
        // Raw bytes behind the Photoshop signature: the header itself mutated.
        const std::string rest = in.ConsumeRemainingBytesAsString();
        file = QByteArray("8BPS", 4) + QByteArray(rest.data(), qsizetype(rest.size()));
        break;
    }
    case 4: file = PhotoCd(in); break;
    default: file = Photoshop(in); break;
    }
    try {
        const imaging::Picture pic = imaging::LoadPictureFromMemory(file);
        if (pic.IsEmpty()) std::abort();
    } catch (const vt::NumberedError& e) {
        switch (e.Number()) {
        case 20001:  // too large
        case 20007:  // damaged
        case 20009:  // not the format
        case 20011:  // no size
        case 20012:  // a kind not read
            break;
        default:
            std::fprintf(stderr, "unexpected error %ld\n", e.Number());
            std::abort();
        }
    }
    return 0;
}
