/*
 * Checks a registry kept in text files, one for the machine hive and one for the user hive,
 * through functions that set, read, list and delete by key path and value name. The fixture gives
 * the machine hive a temporary folder, while the user hive is found through XDG_CONFIG_HOME. Most
 * tests write and read back through these functions; two write the hive file by hand to see how
 * damaged text is read. Folder permissions, the environment and the working folder outlive a test,
 * so the tests that change them set them back.
 */
#include "registry/Registry.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vt::reg;
namespace fs = std::filesystem;

// SetMachineFolder has to run before a test touches LocalMachine, because it decides where that
// hive's file lies.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine_ = vt::test::MakeTempDir("machine");
        SetMachineFolder(machine_);
    }
    fs::path machine_;
};

TEST_F(RegistryTest, HivesLiveInTheConfigFolderAndTheProgramFolder)
{
    EXPECT_EQ(HiveFile(Hive::LocalMachine).parent_path(), machine_);
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    // The user hive lies one folder deeper than the machine hive: a program folder stands between
    // the config folder and the file, hence two steps up.
    EXPECT_EQ(HiveFile(Hive::CurrentUser).parent_path().parent_path(), config);
}

TEST_F(RegistryTest, KeysAndNamesMatchWithoutRegardToCase)
{
    ASSERT_EQ(SetString(Hive::LocalMachine, "SOFTWARE\\Korvell\\Qev\\SupportedCamera", "Type_S", "AB-1,CD-2"), Status::Ok);
    EXPECT_EQ(GetString(Hive::LocalMachine, "Software\\Korvell\\Qev\\SupportedCamera", "type_s"), "AB-1,CD-2");
    // Leading, doubled and trailing backslashes make no difference either; empty parts of a path
    // are dropped.
    EXPECT_EQ(GetString(Hive::LocalMachine, "\\software\\\\KORVELL\\Qev\\SupportedCamera\\", "TYPE_S"), "AB-1,CD-2");
    // The other hive is separate.
    EXPECT_FALSE(GetString(Hive::CurrentUser, "Software\\Korvell\\Qev\\SupportedCamera", "Type_S"));
    // A second write through another spelling replaces the value, it does not add one.
    ASSERT_EQ(SetString(Hive::LocalMachine, "software\\korvell\\qev\\supportedcamera", "TYPE_S", "X"), Status::Ok);
    EXPECT_EQ(GetString(Hive::LocalMachine, "Software\\Korvell\\Qev\\SupportedCamera", "Type_S"), "X");
    // One subkey, still in its first spelling, shows that the lower-case write neither added a key
    // nor renamed the old one.
    EXPECT_EQ(SubKeys(Hive::LocalMachine, "software\\korvell\\qev"), std::vector<std::string>{"SupportedCamera"});
}

TEST_F(RegistryTest, TextsSurviveTheFileWhateverTheyHold)
{
    // The text with a zero byte is given its length of 11. Built from the literal alone it would
    // end after "zero" and test nothing special.
    const std::string texts[] = {
        "", "plain", "with \"quotes\" and \\back\\slashes\\", "line\nbreak\r", "[brackets]=sign;semi",
        "Ошибка создания реестра", std::string("zero\0inside", 11), "/usr/lib/x y/libqevora.so, 101"};
    int i = 0;
    for (const auto& t : texts) {
        // Even rounds use a named value such as v0, odd ones the empty name, which is the key's
        // default value. Both ways of writing a value are thus covered.
        const std::string name = i % 2 ? "" : "v" + std::to_string(i);
        // The key path itself holds brackets and quotes, characters the file's own syntax uses, so
        // these must survive as well.
        const std::string key = "Software\\K[" + std::to_string(i) + "]\\\"odd\" key";
        ASSERT_EQ(SetString(Hive::CurrentUser, key, name, t), Status::Ok) << i;
        EXPECT_EQ(GetString(Hive::CurrentUser, key, name), t) << i;
        ++i;
    }
}

TEST_F(RegistryTest, DwordValuesAreNotStrings)
{
    // The number is above the largest signed 32-bit value, so a signed step on the way would show.
    ASSERT_EQ(SetDword(Hive::LocalMachine, "A\\B", "n", 0xCAFE0001u), Status::Ok);
    auto v = GetValue(Hive::LocalMachine, "a\\b", "N");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, ValueType::Dword);
    EXPECT_EQ(v->number, 0xCAFE0001u);
    // The value exists, but a text read does not convert it: a number reads as no string at all.
    EXPECT_FALSE(GetString(Hive::LocalMachine, "A\\B", "n"));
}

TEST_F(RegistryTest, KeysAreCreatedWithParentsAndDeletedWithChildren)
{
    // One call creates the whole chain; the parents are not created separately.
    ASSERT_EQ(CreateKey(Hive::LocalMachine, "Software\\Classes\\CLSID\\{X}\\Control"), Status::Ok);
    ASSERT_EQ(SetString(Hive::LocalMachine, "Software\\Classes\\CLSID\\{X}\\InprocServer32", "", "/lib.so"), Status::Ok);
    ASSERT_EQ(SetString(Hive::LocalMachine, "Software\\Classes\\CLSID\\{XY}", "", "keep"), Status::Ok);
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, "software\\classes"));
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, "Software\\Classes\\CLSID\\{x}\\control"));

    // The path is in another case than the stored key, and its subkeys and their values must go
    // with it.
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, "software\\classes\\clsid\\{x}"), Status::Ok);
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, "Software\\Classes\\CLSID\\{X}"));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, "Software\\Classes\\CLSID\\{X}\\Control"));
    EXPECT_FALSE(GetString(Hive::LocalMachine, "Software\\Classes\\CLSID\\{X}\\InprocServer32", ""));
    // A sibling whose name merely starts the same stays.
    EXPECT_EQ(GetString(Hive::LocalMachine, "Software\\Classes\\CLSID\\{XY}", ""), "keep");
    // Deleting again reports NotFound rather than Ok, so a caller can tell whether anything was
    // removed. DeleteValue below keeps the same rule.
    EXPECT_EQ(DeleteKey(Hive::LocalMachine, "Software\\Classes\\CLSID\\{X}"), Status::NotFound);

    EXPECT_EQ(DeleteValue(Hive::LocalMachine, "Software\\Classes\\CLSID\\{XY}", ""), Status::Ok);
    EXPECT_EQ(DeleteValue(Hive::LocalMachine, "Software\\Classes\\CLSID\\{XY}", ""), Status::NotFound);
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesChangesAndKeepsItsData)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    ASSERT_EQ(SetString(Hive::LocalMachine, "K", "v", "stored"), Status::Ok);
    // Checked before the permissions change too, so the refusal afterwards can be put down to that
    // change.
    ASSERT_TRUE(HiveWritable(Hive::LocalMachine));
    ::chmod(machine_.c_str(), 0555);
    // It is the folder that loses write permission, not the file, so the answer must take the
    // folder into account.
    EXPECT_FALSE(HiveWritable(Hive::LocalMachine));
    EXPECT_NE(SetString(Hive::LocalMachine, "K", "v", "new"), Status::Ok);
    EXPECT_EQ(GetString(Hive::LocalMachine, "K", "v"), "stored");
    ::chmod(machine_.c_str(), 0755);
}

TEST_F(RegistryTest, DamagedLinesAreSkippedAndTheRestIsRead)
{
    {
        // The inner block closes the stream, so the text is on disk before the first read.
        std::ofstream f(HiveFile(Hive::LocalMachine));
        // Sound are the lines for a and c, the latter after two damaged ones: reading picks up
        // again at the next line. "[Bad" lacks its bracket and also ends the key Good, so d is not
        // added to it.
        f << "; comment\n\"orphan\"=\"no key\"\n[Good]\n\"a\"=\"1\"\ngarbage line\n\"b\"=\"unterminated\n\"c\"=dword:0000000a\n[Bad\n\"d\"=\"lost\"\n";
    }
    EXPECT_EQ(GetString(Hive::LocalMachine, "Good", "a"), "1");
    EXPECT_FALSE(GetValue(Hive::LocalMachine, "Good", "b"));
    EXPECT_EQ(GetValue(Hive::LocalMachine, "Good", "c")->number, 10u);
    EXPECT_FALSE(GetValue(Hive::LocalMachine, "Good", "orphan"));
    // Values under a damaged key line belong to no key.
    EXPECT_FALSE(GetValue(Hive::LocalMachine, "Good", "d"));
}

TEST_F(RegistryTest, KeyLinesNamingNoKeyAreSkipped)
{
    {
        std::ofstream f(HiveFile(Hive::LocalMachine));
        // The second header is [\\] in the file, nothing but a separator. Both headers lead to an
        // empty path, and their values are dropped rather than kept under the empty key.
        f << "[]\n\"lost\"=\"1\"\n[\\\\]\n@=\"lost too\"\n[Good]\n\"a\"=\"2\"\n";
    }
    EXPECT_EQ(GetString(Hive::LocalMachine, "Good", "a"), "2");
    EXPECT_FALSE(GetValue(Hive::LocalMachine, "", "lost"));
    // A change rewrites the hive from what could be read.
    ASSERT_EQ(SetString(Hive::LocalMachine, "Good", "b", "3"), Status::Ok);
    // The rewrite must carry over the value that was not part of the change.
    EXPECT_EQ(GetString(Hive::LocalMachine, "Good", "a"), "2");
    EXPECT_EQ(GetString(Hive::LocalMachine, "Good", "b"), "3");
}

// With a relative path the hive would depend on the folder the program happens to be started in.
TEST_F(RegistryTest, ARelativeConfigHomeIsIgnored)
{
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string absolute = std::getenv("XDG_CONFIG_HOME");
    const fs::path work = vt::test::MakeTempDir("work");
    const fs::path before = fs::current_path();
    fs::current_path(work);
    // A hive that a relative setting would find in the working folder.
    fs::create_directories(work / "cfg" / "Vantorel");
    // The stream is a temporary and closes at the end of the statement, so the planted file is
    // complete before it could be read.
    std::ofstream(work / "cfg" / "Vantorel" / "registry.reg") << "[Software\\Korvell\\Qev\\SupportedCamera]\n\"Type_S\"=\"PLANTED\"\n";
    ::setenv("XDG_CONFIG_HOME", "cfg", 1);
    // Both results are collected first and compared after the environment and the working folder
    // are restored.
    const fs::path hive = HiveFile(Hive::CurrentUser);
    const auto planted = GetString(Hive::CurrentUser, "Software\\Korvell\\Qev\\SupportedCamera", "Type_S");
    ::setenv("XDG_CONFIG_HOME", absolute.c_str(), 1);
    fs::current_path(before);
    EXPECT_EQ(hive, fs::path(std::getenv("HOME")) / ".config" / "Vantorel" / "registry.reg");
    EXPECT_FALSE(planted);
}
