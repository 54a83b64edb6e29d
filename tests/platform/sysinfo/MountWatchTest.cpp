/*
 * Checks how a MountWatch turns successive readings of the mount table into lists of newly
 * appeared mounts. The fixture tests put a file in place of the system's table and rewrite it
 * between calls, so every answer is relative to what the watch read before. The last test uses the
 * real table inside a private mount namespace and also polls the watch's descriptor for the
 * kernel's change flag. The watch carries state from its construction on, so the order of writing,
 * constructing and reading matters.
 */
#include "sysinfo/MountWatch.h"

#include "PrivateMounts.h"
#include "TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>

namespace fs = std::filesystem;
using namespace sysinfo;

namespace {

const std::string kRoot = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
// In the mountinfo format the first field is the mount ID. kCardReadOnly keeps ID 40 and differs
// only in options, while kCardAgain has the same device and mount point under ID 47.
const std::string kCard = "40 22 8:17 / /media/card rw,nosuid shared:7 - vfat /dev/sdb1 rw\n";
const std::string kCardReadOnly = "40 22 8:17 / /media/card ro,nosuid shared:7 - vfat /dev/sdb1 ro\n";
const std::string kCardAgain = "47 22 8:17 / /media/card rw,nosuid shared:9 - vfat /dev/sdb1 rw\n";
const std::string kStick = "41 22 8:33 / /media/stick rw - vfat /dev/sdc1 rw\n";

class MountWatchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = vt::test::MakeTempDir("watch");
        // No table is written here, so a test that constructs its watch first starts with an
        // unreadable table.
        SetSystemPaths(root / "mountinfo", root / "class_block");
    }
    void TearDown() override { ResetSystemPaths(); }
    void WriteTable(const std::string& text) { std::ofstream(root / "mountinfo") << text; }
    static std::vector<fs::path> Points(const std::vector<Mount>& mounts)
    {
        std::vector<fs::path> out;
        for (const Mount& m : mounts) out.push_back(m.mountPoint);
        return out;
    }
    fs::path root;
};

}  // namespace

TEST_F(MountWatchFixture, NamesTheMountsThatAppearedSinceTheLastReading)
{
    WriteTable(kRoot);
    MountWatch watch;
    EXPECT_GE(watch.Descriptor(), 0);
    struct Step {
        std::string table;
        std::vector<fs::path> appeared;
    };
    const Step steps[] = {
        {kRoot + kCard, {"/media/card"}},
        {kRoot + kCard, {}},
        {kRoot + kCardReadOnly, {}},  // the same mount with other options
        {kRoot, {}},                  // the card went away
        // Mounted again it is a new mount, beside another volume in the same change.
        {kRoot + kCardAgain + kStick, {"/media/card", "/media/stick"}},
    };
    // One watch serves all the steps, so each expectation depends on the table of the step before:
    // the card is named in step 0, and again in step 4 only because step 3 took it away.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        WriteTable(steps[i].table);
        EXPECT_EQ(Points(watch.Appeared()), steps[i].appeared) << "step " << i;
    }
}

TEST_F(MountWatchFixture, AnUnreadableTableNamesNothingAndIsNotTakenForAnEmptyOne)
{
    WriteTable(kRoot + kCard);
    MountWatch watch;
    fs::remove(root / "mountinfo");
    EXPECT_TRUE(watch.Appeared().empty());
    // Readable again: only what is really new counts, not every mount of the table.
    WriteTable(kRoot + kCard + kStick);
    // Had the failed reading counted as an empty table, / and /media/card would be named here too.
    EXPECT_EQ(Points(watch.Appeared()), std::vector<fs::path>{"/media/stick"});
}

TEST_F(MountWatchFixture, ATableUnreadableAtFirstIsTakenAsItIsOnceItCanBeRead)
{
    MountWatch watch;
    EXPECT_EQ(watch.Descriptor(), -1);
    EXPECT_TRUE(watch.Appeared().empty());
    WriteTable(kRoot + kCard);
    // The first successful reading only sets the baseline, so the card is not reported.
    EXPECT_TRUE(watch.Appeared().empty());
    WriteTable(kRoot + kCard + kStick);
    EXPECT_EQ(Points(watch.Appeared()), std::vector<fs::path>{"/media/stick"});
}

// The kernel's own mount table, in a mount namespace of the test's own: the open table is
// flagged once per change, and the mount that appeared is named with its device.
TEST(MountWatchOnTheRealTable, TheKernelFlagsEachChangeAndTheNewMountIsNamed)
{
    // The kernel lists resolved paths, so a symbolic link in the temporary path would break the
    // comparison with mountPoint.
    const fs::path point = fs::canonical(vt::test::MakeTempDir("point"));
    enum Failure { NotOpened = 10, FlaggedTooEarly, MountFailed, MountNotFlagged, WrongMountNamed, FlaggedTwice,
                   UnmountFailed, UnmountNotFlagged, UnmountNamedAMount };
    const int status = vt::test::RunWithPrivateMounts([&] {
        ResetSystemPaths();
        MountWatch watch;
        if (watch.Descriptor() < 0) return int(NotOpened);
        pollfd p{watch.Descriptor(), POLLPRI, 0};
        if (::poll(&p, 1, 0) != 0) return int(FlaggedTooEarly);
        // A tmpfs has no backing device, so the source is free text that the table repeats; this
        // gives a device name to check without any hardware.
        if (::mount("/dev/sdz7", point.c_str(), "tmpfs", 0, "size=64k") != 0) return int(MountFailed);
        // For a changed mount table the kernel raises POLLERR together with POLLPRI.
        if (::poll(&p, 1, 5000) != 1 || (p.revents & POLLPRI) == 0 || (p.revents & POLLERR) == 0)
            return int(MountNotFlagged);
        const std::vector<Mount> appeared = watch.Appeared();
        if (appeared.size() != 1 || appeared[0].mountPoint != point || appeared[0].device != "/dev/sdz7" ||
            appeared[0].fsType != "tmpfs")
            return int(WrongMountNamed);
        if (::poll(&p, 1, 0) != 0) return int(FlaggedTwice);
        if (::umount(point.c_str()) != 0) return int(UnmountFailed);
        if (::poll(&p, 1, 5000) != 1 || (p.revents & POLLPRI) == 0) return int(UnmountNotFlagged);
        if (!watch.Appeared().empty()) return int(UnmountNamedAMount);
        return 0;
    });
    if (status == vt::test::kNoPrivateMounts) GTEST_SKIP() << "the system allows no private mount namespace";
    EXPECT_EQ(status, 0) << "10 not opened, 11 flagged too early, 12 mount failed, 13 mount not flagged, "
                            "14 wrong mount named, 15 flagged twice, 16 unmount failed, 17 unmount not flagged, "
                            "18 unmount named a mount";
}
