#pragma once
// A virtual scanner for tests: the SANE library with only its `pnm` backend, whose devices
// "pnm:0" and "pnm:1" scan a picture file the test writes. The backend runs no reader
// thread, so no test depends on thread cancellation inside a backend.

#include "imaging/scan/SaneApi.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vt::test::scan {

// Picture files as the pnm device reads them.
void WritePpm(const std::filesystem::path& path, const QImage& img);
void WritePgm(const std::filesystem::path& path, const QImage& img);
void WritePbm(const std::filesystem::path& path, const QImage& img);  // a set bit is black

// What the device is told at every opening: the file it scans and its test switches
// (booleans by option name, e.g. "three-pass", "status-jammed").
struct DeviceSetup {
    std::string file;
    std::vector<std::pair<std::string, bool>> switches;
};
extern DeviceSetup g_setup;

// While it lives: SANE_CONFIG_DIR points at a folder that loads only `pnm`, every device
// opening is followed by the setup above, and g_setup.file names a fresh page file.
class VirtualScannerScope {
public:
    VirtualScannerScope();
    ~VirtualScannerScope();
    VirtualScannerScope(const VirtualScannerScope&) = delete;
    VirtualScannerScope& operator=(const VirtualScannerScope&) = delete;

    // SANE reads its configuration folder once per process: one folder serves every test.
    static const std::filesystem::path& ConfigDir();
    // Keeps the pnm backend in memory from the first use to the end of the process.
    static void KeepBackendLoaded();

private:
    imaging::SaneApi previous_{};
};

}  // namespace vt::test::scan
