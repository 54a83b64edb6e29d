// The removable-disk hook: a volume mounted while the operator works in the workspace opens
// the file dialog on the photo folder, when that volume is the one holding the folder. The
// mount table is a fixture the tests change; the last test mounts a volume for real in a
// mount namespace of its own.

#include "WorkspaceFixture.h"

#include "workspace/frmMain.h"

#include "sources/FrmParameters.h"
#include "sources/SysInfoControl.h"
#include "sysinfo/SysInfo.h"
#include "ui/Windows.h"

#include "PrivateMounts.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

extern char** environ;

namespace {

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A mount-table line.
std::string Line(int id, const fs::path& point, const char* device, const char* type = "vfat")
{
    return std::to_string(id) + " 22 8:" + std::to_string(id) + " / " + point.string() + " rw,nosuid shared:" +
           std::to_string(id) + " - " + type + " " + device + " rw\n";
}

class DiskHook : public WorkspaceTest {
public:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        sys = fs::canonical(vt::test::MakeTempDir("sys"));
        card = fs::canonical(vt::test::MakeTempDir("card"));
        stick = fs::canonical(vt::test::MakeTempDir("stick"));
        disk = fs::canonical(vt::test::MakeTempDir("disk"));
        photos = card / "DCIM";
        fs::create_directories(photos);
        fs::create_directories(disk / "Фото");
        // Block devices: sda a fixed disk, sdb (the card reader) and sdc (a stick) removable,
        // sdz the volume the last test mounts.
        for (const auto& [device, removable, partition] :
             {std::tuple{"sda", "0", "sda2"}, {"sdb", "1", "sdb1"}, {"sdc", "1", "sdc1"}, {"sdz", "1", "sdz1"}}) {
            fs::create_directories(sys / "devices" / device / partition);
            std::ofstream(sys / "devices" / device / "removable") << removable << "\n";
            fs::create_directories(sys / "class_block");
            fs::create_directory_symlink(sys / "devices" / device / partition, sys / "class_block" / partition);
        }
        root = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
        cardLine = Line(40, card, "/dev/sdb1");
        stickLine = Line(41, stick, "/dev/sdc1");
        diskLine = Line(42, disk, "/dev/sda2", "ext4");
        WriteTable(root);
        sysinfo::SetSystemPaths(sys / "mountinfo", sys / "class_block");
        gOSBuild = 2600;
        gOpenPhotoFrom = QStringLiteral("0");
        gOpenPhotoFolder = Q(photos);
        gAutFoldOpen = 1;
    }
    void TearDown() override
    {
        gFrmMain = nullptr;
        window.release();  // the main window owns it
        main.reset();
        sysinfo::ResetSystemPaths();
        gAutFoldOpen = 0;
        WorkspaceTest::TearDown();
    }

    void WriteTable(const std::string& text) { std::ofstream(sys / "mountinfo") << text; }

    // The workspace loaded as the main window's active child; its control reads the table now.
    TrimAndRotate& Open()
    {
        Load();
        main = std::make_unique<frmMain>();
        main->show();
        main->AddChild(window.get())->show();
        main->ActivateChild(window.get());
        gFrmMain = main.get();
        return *window;
    }

    // The table changes to `text`, as the kernel would flag it.
    void ChangeTable(const std::string& text)
    {
        WriteTable(text);
        window->SysInfo1->MountTableChanged();
    }

    std::size_t OpenDialogs()
    {
        return std::size_t(std::count_if(prompts->Log().begin(), prompts->Log().end(), [](const auto& p) {
            return p.kind == vt::test::PromptKind::OpenFile;
        }));
    }

    fs::path sys, card, stick, disk, photos;
    std::string root, cardLine, stickLine, diskLine;
    std::unique_ptr<frmMain> main;
};

TEST_F(DiskHook, TheCardHoldingThePhotoFolderOpensTheDialogThere)
{
    Open();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    ASSERT_TRUE(picture.save(Q(photos / "p0012.jpg")));
    prompts->ExpectOpenFile(Q(photos / "p0012.jpg"));
    ChangeTable(root + cardLine);
    ASSERT_EQ(OpenDialogs(), 1u);
    EXPECT_EQ(prompts->Log()[0].file.initialFolder, Q(photos));
    EXPECT_EQ(prompts->Log()[0].title, "Открыть файл");
    EXPECT_NE(window->LeadSource->Bitmap(), 0);
    EXPECT_TRUE(window->NotFramed);

    // The card's table entry is known now: another change elsewhere opens nothing.
    ChangeTable(root + cardLine + stickLine);
    EXPECT_EQ(OpenDialogs(), 1u);
}

struct HookCase {
    const char* label;
    std::function<void(DiskHook&)> arrange;  // after the window is open, before the change
    std::function<std::string(DiskHook&)> before;
    std::function<std::string(DiskHook&)> after;
    bool opens;
};

class HookTable : public DiskHook, public ::testing::WithParamInterface<HookCase> {};

TEST_P(HookTable, OpensTheDialogOnlyWhenEveryConditionHolds)
{
    const HookCase& c = GetParam();
    WriteTable(c.before(*this));
    Open();
    c.arrange(*this);
    if (c.opens) prompts->ExpectOpenFile(std::nullopt);
    ChangeTable(c.after(*this));
    EXPECT_EQ(OpenDialogs(), c.opens ? 1u : 0u);
    EXPECT_TRUE(prompts->MessageTexts().isEmpty());
    if (c.opens) {
        EXPECT_EQ(prompts->Log()[0].file.initialFolder, gOpenPhotoFolder);
    }
}

std::string Base(DiskHook& t) { return t.root; }
std::string WithCard(DiskHook& t) { return t.root + t.cardLine; }
void Nothing(DiskHook&) {}

INSTANTIATE_TEST_SUITE_P(
    Conditions, HookTable,
    ::testing::Values(
        HookCase{"CardMounted", Nothing, Base, WithCard, true},
        // Mounted twice over in one change (a stacked mount): still one dialog.
        HookCase{"CardMountedTwiceInOneChange", Nothing, Base,
                 [](DiskHook& t) { return WithCard(t) + Line(43, t.card, "/dev/sdb1"); },
                 true},
        HookCase{"Build2599", [](DiskHook&) { gOSBuild = 2599; }, Base, WithCard, false},
        HookCase{"AnotherChildIsActive",
                 [](DiskHook& t) {
                     auto* other = new QWidget;
                     t.main->AddChild(other)->show();
                     t.main->ActivateChild(other);
                 },
                 Base, WithCard, false},
        HookCase{"PhotoFolderOnAFixedDisk",
                 [](DiskHook& t) { gOpenPhotoFolder = Q(t.disk / "Фото"); }, Base,
                 [](DiskHook& t) { return Base(t) + t.diskLine; }, false},
        // The card holding the folder was mounted before; a stick arriving opens nothing.
        HookCase{"AnotherRemovableVolumeArrives", Nothing, WithCard,
                 [](DiskHook& t) { return WithCard(t) + t.stickLine; }, false},
        HookCase{"PhotoFolderNotOnTheNewVolume",
                 [](DiskHook& t) { gOpenPhotoFolder = Q(t.disk / "Фото"); }, Base, WithCard,
                 false},
        HookCase{"FileSource", [](DiskHook&) { gOpenPhotoFrom = QStringLiteral("1"); }, Base, WithCard, false},
        HookCase{"CameraSource", [](DiskHook&) { gOpenPhotoFrom = QStringLiteral("2"); }, Base, WithCard, false},
        HookCase{"OptionOff", [](DiskHook&) { gAutFoldOpen = 0; }, Base, WithCard, false},
        HookCase{"PhotoFolderMissing",
                 [](DiskHook& t) { gOpenPhotoFolder = Q(t.card / "Нет такой"); }, Base,
                 WithCard, false},
        HookCase{"NoPhotoFolder", [](DiskHook&) { gOpenPhotoFolder.clear(); }, Base, WithCard, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiskHook, AChangeWhileAModalWindowIsOpenOpensNothing)
{
    Open();
    int shown = 0;
    {
        ui::ModalDriverScope driver([&](QWidget* w) {
            ++shown;
            EXPECT_EQ(w->objectName(), "FrmParameters");
            EXPECT_EQ(w->parentWidget(), nullptr);  // modal without an owner
            ChangeTable(root + cardLine);
        });
        window->mnuOptionsLoad_Click();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(OpenDialogs(), 0u);
    // The card was seen arriving then: nothing opens afterwards for it either.
    ChangeTable(root + cardLine);
    EXPECT_EQ(OpenDialogs(), 0u);
}

TEST_F(DiskHook, AnUnreadableMountTableOpensNothingAndSaysNothing)
{
    Open();
    fs::remove(sys / "mountinfo");
    window->SysInfo1->MountTableChanged();
    // Readable again: only what really changed counts.
    ChangeTable(root);
    EXPECT_TRUE(prompts->Log().empty());
}

TEST_F(DiskHook, AWorkspaceWhoseMountTableCannotBeOpenedWatchesNothing)
{
    fs::remove(sys / "mountinfo");
    Open();
    EXPECT_FALSE(window->SysInfo1->Watching());
    ChangeTable(root + cardLine);
    EXPECT_TRUE(prompts->Log().empty());
}

// The chosen folder source and folder survive a restart, and the load button then opens the
// dialog in that folder.
TEST_F(DiskHook, TheFolderChosenInTheLoadingParametersIsWhereTheLoadButtonOpens)
{
    gOpenPhotoFrom = QStringLiteral("1");
    Open();
    window->ShowPicture(window->ShootBtn, 1);
    prompts->ExpectFolder(Q(card));
    {
        ui::ModalDriverScope driver([](QWidget* w) {
            auto* p = static_cast<FrmParameters*>(w);
            p->DeviceList->setCurrentIndex(0);
            p->OpenDrctryButton_Click();
            p->OKButton_Click();
        });
        window->mnuOptionsLoad_Click();
    }
    EXPECT_EQ(window->ShootBtn->property("Picture").toInt(), 0);
    gOpenPhotoFrom = QStringLiteral("2");
    gOpenPhotoFolder.clear();
    LoadSettings(gAppName);
    EXPECT_EQ(gOpenPhotoFrom, "0");
    EXPECT_EQ(gOpenPhotoFolder, Q(card));
    prompts->ExpectOpenFile(std::nullopt);
    window->ShootBtn_Click();
    EXPECT_EQ(prompts->Log().back().file.initialFolder, Q(card));
}

// ---- The kernel's own mount table ----

constexpr const char* kInNamespace = "VT_TEST_IN_PRIVATE_MOUNTS";

// Runs this test again, in a child with a mount namespace of its own, and reports its result.
int RunAgainWithPrivateMounts()
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kInNamespace) + "=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self;
    std::string arg1 = filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    return vt::test::RunWithPrivateMounts([&] {
        ::execve(self.c_str(), argv, envp.data());
        return 127;
    });
}

TEST_F(DiskHook, ACardMountedForRealIsSeenThroughTheOpenMountTable)
{
    if (std::getenv(kInNamespace) == nullptr) {
        const int status = RunAgainWithPrivateMounts();
        if (status == vt::test::kNoPrivateMounts) GTEST_SKIP() << "the system allows no private mount namespace";
        EXPECT_EQ(status, 0) << "the test failed inside its mount namespace (see its output above)";
        return;
    }
    // Inside the namespace: the real table, the fixture's block devices.
    sysinfo::SetSystemPaths("/proc/self/mountinfo", sys / "class_block");
    fs::remove_all(photos);  // the folder is on the volume once it is mounted
    Open();
    ASSERT_TRUE(window->SysInfo1->Watching());
    prompts->ExpectOpenFile(std::nullopt);
    ASSERT_EQ(::mount("/dev/sdz1", card.c_str(), "tmpfs", 0, "size=256k"), 0);
    fs::create_directories(photos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenDialogs() == 1; }, 5000));
    EXPECT_EQ(prompts->Log().front().file.initialFolder, Q(photos));
    ::umount(card.c_str());
}

}  // namespace
