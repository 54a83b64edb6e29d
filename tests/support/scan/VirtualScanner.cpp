#include "VirtualScanner.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vt::test::scan {

DeviceSetup g_setup;

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& header, const std::vector<unsigned char>& body)
{
    std::ofstream out(path, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

std::string Header(const char* magic, const QImage& img, int maxValue)
{
    std::string h = std::string(magic) + "\n" + std::to_string(img.width()) + " " + std::to_string(img.height()) + "\n";
    if (maxValue > 0) h += std::to_string(maxValue) + "\n";
    return h;
}

SANE_Int OptionIndex(SANE_Handle h, const std::string& name, const SANE_Option_Descriptor** out)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d) return 0;
        if (d->name && name == d->name) {
            *out = d;
            return i;
        }
    }
}

void SetOption(SANE_Handle h, const std::string& name, void* value)
{
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int i = OptionIndex(h, name, &d);
    ASSERT_NE(i, 0) << name;
    EXPECT_EQ(sane_control_option(h, i, SANE_ACTION_SET_VALUE, value, nullptr), SANE_STATUS_GOOD) << name;
}

void Prepare(SANE_Handle h)
{
    const SANE_Option_Descriptor* d = nullptr;
    ASSERT_NE(OptionIndex(h, "filename", &d), 0);
    std::vector<char> file(std::size_t(d->size), '\0');
    ASSERT_LT(g_setup.file.size(), file.size());
    std::memcpy(file.data(), g_setup.file.data(), g_setup.file.size());
    SetOption(h, "filename", file.data());
    // The backend keeps its switches from one opening to the next: set every one used.
    for (const char* name : {"three-pass", "hand-scanner", "grayify", "status-jammed", "status-nodocs",
                             "status-coveropen", "status-ioerror"}) {
        SANE_Bool on = SANE_FALSE;
        for (const auto& [n, v] : g_setup.switches)
            if (n == name) on = v ? SANE_TRUE : SANE_FALSE;
        SetOption(h, name, &on);
    }
    // ... and its resolution, which starts at 75 dpi.
    SANE_Word resolution = 75;
    SetOption(h, "resolution", &resolution);
}

// The SANE library itself; only the opening of a device is followed by the test's setup,
// as an operator would prepare a real scanner.
imaging::SaneApi PreparingLibraryApi()
{
    imaging::SaneApi api = imaging::LibrarySaneApi();
    api.open = [](SANE_String_Const name, SANE_Handle* h) {
        const SANE_Status st = sane_open(name, h);
        if (st == SANE_STATUS_GOOD) Prepare(*h);
        return st;
    };
    return api;
}

}  // namespace

void WritePpm(const std::filesystem::path& path, const QImage& img)
{
    std::vector<unsigned char> body;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            for (int v : {qRed(c), qGreen(c), qBlue(c)}) body.push_back(static_cast<unsigned char>(v));
        }
    WriteFile(path, Header("P6", img, 255), body);
}

void WritePgm(const std::filesystem::path& path, const QImage& img)
{
    std::vector<unsigned char> body;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) body.push_back(static_cast<unsigned char>(qGray(img.pixel(x, y))));
    WriteFile(path, Header("P5", img, 255), body);
}

void WritePbm(const std::filesystem::path& path, const QImage& img)
{
    std::vector<unsigned char> body;
    for (int y = 0; y < img.height(); ++y) {
        std::vector<unsigned char> line(std::size_t((img.width() + 7) / 8), 0);
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) line[std::size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        body.insert(body.end(), line.begin(), line.end());
    }
    WriteFile(path, Header("P4", img, 0), body);
}

const std::filesystem::path& VirtualScannerScope::ConfigDir()
{
    static const std::filesystem::path dir = [] {
        auto d = vt::test::MakeTempDir("sane");
        ::setenv("SANE_CONFIG_DIR", d.c_str(), 1);
        return d;
    }();
    return dir;
}

void VirtualScannerScope::KeepBackendLoaded()
{
    // The pnm backend keeps its buffer for colour files read in three passes (or as grey)
    // in a static variable and never frees it; SANE unloads the backend at every exit, which
    // would leave the buffer unreachable. Held loaded for the whole process, it stays
    // reachable from the backend's data.
    static void* const pinned = ::dlopen(VT_SANE_BACKEND_DIR "/libsane-pnm.so.1", RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
}

VirtualScannerScope::VirtualScannerScope()
{
    KeepBackendLoaded();
    std::ofstream(ConfigDir() / "dll.conf") << "pnm\n";
    g_setup = {};
    g_setup.file = (vt::test::MakeTempDir("scan") / "page.ppm").string();
    previous_ = imaging::InstallSaneApi(PreparingLibraryApi());
}

VirtualScannerScope::~VirtualScannerScope()
{
    imaging::InstallSaneApi(previous_);
}

}  // namespace vt::test::scan
