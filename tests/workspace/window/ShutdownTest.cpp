// Closing the workspace: the question, the settings written, the Temp folder and the end.

#include "WorkspaceFixture.h"

#include <QCloseEvent>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// Closes a loaded workspace and checks the question asked, the settings stored, the files removed
// and the call that ends the program. With FileFromCommandLine set no question comes; otherwise
// Cancel refuses the close and leaves these keys unwritten, while OK stores them and runs
// EndProgram, which the fixture counts in programEnded. Stored() answers "<missing>" for a key
// that was not written, so a skipped save is told apart from an empty value. The Temp folder tests
// work on real files and links below the program folder.
const char* kSavedKeys[] = {"AimFrameMem", "AimingFrameType", "AimingFrameColor", "ShadowNotFramed",
                            "OpenPhotoFolder", "SelectedImParamName", "SelectedImParamNameBW", "pColorMode",
                            "FIXROTATE", "PrvZoom", "OptimizePrint", "RulVis", "FormatInd"};
}

TEST_F(WorkspaceTest, ClosingAsksAndCancelKeepsEverything) {
    TrimAndRotate& w = Load();
    w.show();
    prompts->ExpectMessage(ui::MsgResult::Cancel, QStringLiteral("Завершить работу?"));
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(programEnded, 0);
    const auto& m = prompts->Log().back();
    EXPECT_EQ(m.text, QStringLiteral("Завершить работу?"));
    EXPECT_EQ(m.buttons, ui::MsgButtons::OKCancel);
    EXPECT_EQ(m.icon, ui::MsgIcon::Question);
    EXPECT_EQ(m.title, QStringLiteral("Vantorel"));
    // This also requires that loading the window writes none of these keys by itself.
    for (const char* key : kSavedKeys) EXPECT_EQ(Stored(key), QStringLiteral("<missing>")) << key;
}

TEST_F(WorkspaceTest, ClosingWithOkSavesTheWorkspaceSettingsAndEnds) {
    // Stored before Load(), because the window picks up its chosen format and settings while
    // loading.
    Store("FormatInd", QStringLiteral("2"));
    Store("ShadowNotFramed", QStringLiteral("0"));
    gAimingFrameType = QStringLiteral("0");
    gAimingFrameColor = QStringLiteral("65280");
    gOpenPhotoFolder = QStringLiteral("/photos/in");
    gSelectedImParamName = QStringLiteral("Тёплый");
    gSelectedImParamNameBW = QStringLiteral("Контраст-ЧБ");
    // Gives both selected profile names an entry in the store before the window loads, as the
    // fixture does for the two current profiles.
    for (const QString& name : {gSelectedImParamName, gSelectedImParamNameBW})
        settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, kZeroAdjustment);
    gColorMode = false;
    // The fixture gives each format a Colour of 1, which would work against the false in
    // gColorMode and the "0" expected for pColorMode.
    gPhotoFormats[2].Colour = 0;  // the chosen format is taken over at load: black-and-white
    gFixRotate = 3;
    gPrvZoom = QStringLiteral("60%");
    gOptimizePrint = true;
    TrimAndRotate& w = Load();
    w.show();
    gPrintToFile = true;  // never saved here
    prompts->ExpectMessage(ui::MsgResult::OK, QStringLiteral("Завершить работу?"));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(programEnded, 1);
    struct Case {
        const char* key;
        const char* value;
    };
    // Booleans are stored as "-1" and "0": gOptimizePrint true gives "-1", gColorMode false gives
    // "0". AimFrameMem and RulVis are not set by this test, so their "-1" is the state after
    // loading. AIMINGFRAMETYPE is in mixed case in kSavedKeys, so both lists name the same key
    // only if lookup ignores case.
    for (const Case c : {Case{"AimFrameMem", "-1"}, {"AIMINGFRAMETYPE", "0"}, {"AimingFrameColor", "65280"},
                         {"ShadowNotFramed", "0"}, {"OPENPHOTOFOLDER", "/photos/in"}, {"SelectedImParamName", "Тёплый"},
                         {"SelectedImParamNameBW", "Контраст-ЧБ"}, {"pColorMode", "0"}, {"FIXROTATE", "3"},
                         {"PrvZoom", "60%"}, {"OptimizePrint", "-1"}, {"RulVis", "-1"}, {"FormatInd", "2"}}) {
        EXPECT_EQ(Stored(c.key), QString::fromUtf8(c.value)) << c.key;
    }
    EXPECT_EQ(Stored("PrintToFile"), QStringLiteral("<missing>"));
    EXPECT_FALSE(w.LeadSource->Bitmap() != 0);
}

TEST_F(WorkspaceTest, PhotoFromTheCommandLineClosesWithoutAQuestion) {
    FileFromCommandLine = true;
    TrimAndRotate& w = Load();
    w.show();
    EXPECT_TRUE(w.close());
    // No answer was queued, and the empty log confirms that nothing was asked. The settings are
    // still saved, as the FormatInd check shows.
    EXPECT_TRUE(prompts->Log().empty());
    EXPECT_EQ(programEnded, 1);
    EXPECT_EQ(Stored("FormatInd"), QStringLiteral("0"));
}

TEST_F(WorkspaceTest, LoadButtonAfterACommandLineStartBringsTheQuestionBack) {
    FileFromCommandLine = true;
    TrimAndRotate& w = Load();
    w.show();
    prompts->ExpectOpenFile(std::nullopt);
    // Even a load that ends without a file clears FileFromCommandLine, so the next close asks
    // again.
    QTest::mouseClick(w.ShootBtn, Qt::LeftButton);
    prompts->ExpectMessage(ui::MsgResult::Cancel, QStringLiteral("Завершить работу?"));
    EXPECT_FALSE(w.close());
    EXPECT_EQ(programEnded, 0);
}

TEST_F(WorkspaceTest, ExitEmptiesOnlyTheRegularFilesOfTheTempFolder) {
    const fs::path program = programDir.toStdString();
    const fs::path temp = program / "Temp";
    fs::create_directories(temp / "keep");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the window touches the folder.
    std::ofstream(temp / "a.bmp") << "x";
    std::ofstream(temp / "b.tmp") << "y";
    std::ofstream(temp / "keep" / "inner.txt") << "z";
    const fs::path outside = program / "precious.txt";
    std::ofstream(outside) << "p";
    fs::create_symlink(outside, temp / "link.txt");
    // A link may be made before its target exists; the next line creates the folder, so the link
    // is valid by the time the window closes.
    fs::create_directory_symlink(program / "elsewhere", temp / "dirlink");
    fs::create_directories(program / "elsewhere");
    std::ofstream(program / "elsewhere" / "e.txt") << "e";

    FileFromCommandLine = true;
    TrimAndRotate& w = Load();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(fs::exists(temp / "a.bmp"));
    EXPECT_FALSE(fs::exists(temp / "b.tmp"));
    // Subfolders are not entered. The two checks below look at the targets of the links, not at
    // whether the links themselves remain.
    EXPECT_TRUE(fs::exists(temp / "keep" / "inner.txt"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(program / "elsewhere" / "e.txt"));
    EXPECT_EQ(programEnded, 1);
}

TEST_F(WorkspaceTest, TempFolderThatIsALinkIsNotFollowed) {
    const fs::path program = programDir.toStdString();
    const fs::path target = program / "target";
    fs::create_directories(target);
    std::ofstream(target / "t.txt") << "t";
    fs::create_directory_symlink(target, program / "Temp");
    // Called directly, without a window, because only the handling of the folder path matters
    // here.
    EmptyFolderFiles(programDir + QStringLiteral("/Temp"));
    EXPECT_TRUE(fs::exists(target / "t.txt"));
    // A missing folder is no failure.
    EmptyFolderFiles(programDir + QStringLiteral("/NoSuchFolder"));
}
