/*
 * Checks the reported system version and the lookup from a path to the mount that holds it. The
 * version test injects a value and withdraws it again. The fixture points the lookup at a made-up
 * mount table and block-device tree, and the last test asks the real table. The overrides outlast
 * the call that sets them, so each is undone before the next test.
 */
#include "sysinfo/SysInfo.h"

#include "TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace sysinfo;

TEST(OsVersion, ReportsTheNtFamilyUnlessAnotherVersionIsInjected)
{
    EXPECT_EQ(CurrentOsVersion(), (OsVersion{2, 5, 1, 2600}));
    EXPECT_EQ(OsBuildNumber(), 2600);
    InjectOsVersion(OsVersion{1, 4, 10, 1998});
    EXPECT_EQ(OsBuildNumber(), 1998);
    EXPECT_EQ(CurrentOsVersion().platform, 1);
    // An empty optional withdraws the injected version, and the default build 2600 is back.
    InjectOsVersion(std::nullopt);
    EXPECT_EQ(OsBuildNumber(), 2600);
}

namespace {

void Write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A mount table and a block-device folder: sda (fixed) with sda1 on /, sdb (removable)
// with sdb1 on /media/usb and sdc1 on a mount point with a blank in its name.
class MountFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = vt::test::MakeTempDir("sys");
        // \040 is the octal escape for a blank in mountinfo. The last line has none of the
        // expected fields and must not spoil the lines before it.
        Write(root / "mountinfo",
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "23 22 0:5 / /proc rw - proc proc rw\n"
              "40 22 8:17 / /media/usb rw,nosuid shared:7 master:1 - vfat /dev/sdb1 rw\n"
              "41 22 8:33 / /media/my\\040card rw - vfat /dev/sdc1 rw\n"
              "42 40 8:34 / /media/usbx rw - ext4 /dev/sda2 rw\n"
              "garbage line\n");
        const fs::path devices = root / "devices";
        Write(devices / "sda" / "removable", "0\n");
        Write(devices / "sdb" / "removable", "1\n");
        Write(devices / "sdc" / "removable", "1\n");
        fs::create_directories(devices / "sda" / "sda1");
        fs::create_directories(devices / "sda" / "sda2");
        fs::create_directories(devices / "sdb" / "sdb1");
        fs::create_directories(devices / "sdc" / "sdc1");
        const fs::path block = root / "class_block";
        fs::create_directories(block);
        for (const char* part : {"sda/sda1", "sda/sda2", "sdb/sdb1", "sdc/sdc1"}) {
            // As in sysfs, the link leads to the partition's folder inside its disk's folder, and
            // the flag lies one level up: sdb1 leads to devices/sdb/sdb1, and
            // devices/sdb/removable holds 1.
            fs::create_directory_symlink(devices / part, block / fs::path(part).filename());
        }
        SetSystemPaths(root / "mountinfo", block);
    }
    void TearDown() override { ResetSystemPaths(); }
    fs::path root;
};

}  // namespace

TEST_F(MountFixture, FindsTheMountOfAFolderAndWhetherItIsRemovable)
{
    struct Case { const char* path; const char* mountPoint; bool removable; };
    // The root mount contains every one of these paths, so the deepest match has to win:
    // /media/usb/DCIM/100 lies under both / and /media/usb.
    const Case cases[] = {
        {"/media/usb/DCIM/100", "/media/usb", true},
        {"/media/usb", "/media/usb", true},
        {"/media/usbx/photos", "/media/usbx", false},  // a longer name is not inside /media/usb
        {"/media/my card/Фото", "/media/my card", true},
        {"/home/operator", "/", false},
        {"/proc/self", "/proc", false},
    };
    for (const auto& c : cases) {
        const auto m = MountOf(c.path);
        ASSERT_TRUE(m.has_value()) << c.path;
        EXPECT_EQ(m->mountPoint, fs::path(c.mountPoint)) << c.path;
        EXPECT_EQ(IsOnRemovableVolume(c.path), c.removable) << c.path;
    }
    // The removable mounts are expected in table order, with the blank already decoded.
    EXPECT_EQ(RemovableMountPoints(), (std::vector<fs::path>{"/media/usb", "/media/my card"}));
}

TEST(Mounts, TheRealMountTableHasARoot)
{
    const auto m = MountOf("/");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->mountPoint, fs::path("/"));
}
