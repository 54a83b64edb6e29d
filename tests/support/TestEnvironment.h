#pragma once
// Every test process runs in a temporary home: settings, registry hives and program
// folders of tests never touch the real ones.

#include <filesystem>
#include <string>

namespace vt::test {

// Sets HOME, XDG_CONFIG_HOME and TMPDIR to a fresh folder for this process.
void PrepareProcessEnvironment();

// The process's temporary root (removed when the process ends normally).
const std::filesystem::path& ProcessTempRoot();

// A new empty folder under the temporary root.
std::filesystem::path MakeTempDir(const std::string& hint = "dir");

}  // namespace vt::test
