/*
 * Creates one temporary root per process on first use, points the environment at it and hands out
 * numbered folders below it; static destruction removes it.
 */
#include "TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace vt::test {

namespace {
std::filesystem::path g_root;

// Defined after g_root, so destroyed before it, while the path still exists.
struct Cleanup {
    ~Cleanup()
    {
        if (!g_root.empty() && std::getenv("VT_KEEP_TEST_DIRS") == nullptr) {
            // With an error code, a failed removal doesn't throw out of the destructor.
            std::error_code ec;
            std::filesystem::remove_all(g_root, ec);
        }
    }
} g_cleanup;
}  // namespace

void PrepareProcessEnvironment()
{
    if (!g_root.empty()) return;
    std::string templ = (std::filesystem::temp_directory_path() / "vt-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    g_root = templ;
    const auto home = g_root / "home";
    const auto config = home / ".config";
    const auto tmp = g_root / "tmp";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(tmp);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
}

const std::filesystem::path& ProcessTempRoot()
{
    PrepareProcessEnvironment();
    return g_root;
}

std::filesystem::path MakeTempDir(const std::string& hint)
{
    static std::atomic<int> counter{0};
    // The counter keeps equal hints apart: two first calls with "dir" give dir-1 and dir-2.
    auto dir = ProcessTempRoot() / (hint + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace vt::test
