// The control made with the library's default transport: the test variable's ASPI module
// (an absolute path only) in place of the system's SCSI path, here the fake module hosting
// one simulated camera whose card holds a folder's JPEG files.

#include "com/Client.h"
#include "com/Server.h"
#include "registry/Registry.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using com::Variant;
using Bytes = std::vector<std::uint8_t>;

// Byte i is seed + i * 13 cut to eight bits, so seed 1 gives 1, 14, 27 and so on. Two seeds below
// 256 differ at every position, so a picture served in place of another cannot compare equal.
Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
    return b;
}

// The stream closes when the function returns, so the file is complete on disk before a control is
// created.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test sets the environment variables it needs, then calls Create, and only then uses the
// call helpers, which all go through the one control held here.
class DefaultTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The machine folder is named first, so that the LocalMachine value written below belongs
        // to this test's own new directory.
        vt::reg::SetMachineFolder(vt::test::MakeTempDir("program"));
        // Create finds the class by its ProgID, which needs this registration. A fatal failure
        // here makes gtest skip the test body, while TearDown still runs.
        ASSERT_EQ(com::RegisterServer(std::getenv("VT_QEVORA_MODULE")), com::S_OK);
        vt::reg::SetString(vt::reg::Hive::LocalMachine, "SOFTWARE\\Korvell\\Qev\\SupportedCamera", "Type_S",
                           "KQ-10,KQ-3000EX");
    }
    void TearDown() override
    {
        // The control is released before the variables are removed, so it lives its whole life in
        // the environment its test set up. Removing them keeps one test's module and card out of
        // the next.
        control.Reset();
        ::unsetenv("VT_QEVORA_ASPI_MODULE");
        ::unsetenv("VT_FAKE_ASPI_CARD");
    }
    void Create()
    {
        ASSERT_EQ(com::CreateInstanceByProgId("Qevora.QevoraControl.1", com::IID_IDispatch, control.PutVoid()),
                  com::S_OK);
    }
    // Arguments go in reading order: in a property put the new value comes last, after the leading
    // index 0.
    com::CallResult Call(com::DISPID id, std::uint16_t flags, std::vector<Variant> args = {})
    {
        return com::Invoke(control.Get(), id, flags, std::move(args));
    }
    // Reads lVal without looking at the result code or the variant's type, so it suits only
    // properties that return a 32-bit integer.
    std::int32_t Get(com::DISPID id, std::vector<Variant> args = {})
    {
        return Call(id, com::DISPATCH_PROPERTYGET, std::move(args)).value.lVal;
    }
    // Numbers count from 1 in the current folder. The picture has to be selected through 0xD
    // first, because the size read next and the bytes fetched after it are those of the selected
    // picture.
    Bytes Picture(std::int32_t number)
    {
        EXPECT_EQ(Call(0xD, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::I4(number)}).hr, com::S_OK);
        const std::int32_t size = Get(0x1A, {Variant::I4(0)});
        com::SAFEARRAY* array = com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<std::uint32_t>(size));
        EXPECT_EQ(Call(0x23, com::DISPATCH_METHOD, {Variant::I4(0), Variant::I4(size), Variant::RefArray(&array)}).hr,
                  com::S_OK);
        const auto* data = static_cast<const std::uint8_t*>(array->pvData);
        // The bytes are copied out before SafeArrayDestroy frees the memory that pvData points to.
        Bytes bytes(data, data + size);
        com::SafeArrayDestroy(array);
        return bytes;
    }

    std::string Text(com::DISPID id)
    {
        const com::CallResult r = Call(id, com::DISPATCH_PROPERTYGET, {Variant::I4(0)});
        // Any other variant type gives an empty string, so a call without text fails the
        // comparison instead of reading a pointer that is not there.
        return r.value.vt == com::VT_BSTR ? com::Utf8FromBstr(r.value.bstrVal) : std::string();
    }

    com::ComPtr<com::IDispatch> control;
};

// Runs first: the fake module must not be loaded before the next test names its folder.
TEST_F(DefaultTransport, ARelativeModulePathIsNotTaken)
{
    ::setenv("VT_QEVORA_ASPI_MODULE", "libvt_fake_aspi.so", 1);
    Create();
    EXPECT_EQ(Call(0x1, com::DISPATCH_METHOD).value.lVal, 0);
    // The system's own path: no supported camera on this machine.
    EXPECT_EQ(Get(0x2), 0);
    // RTLD_NOLOAD returns a handle only for a library already in the process, so null proves that
    // the relative name loaded nothing.
    EXPECT_EQ(::dlopen(VT_FAKE_ASPI, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(DefaultTransport, TheSelfHostingModuleServesAFoldersPictures)
{
    const auto card = vt::test::MakeTempDir("card");
    const Bytes first = Pattern(7000, 1), second = Pattern(3000, 2);
    // Written before A.JPEG, so creation order and name order disagree and the checks below can
    // tell them apart.
    WriteFile(card / "b.jpg", second);
    WriteFile(card / "A.JPEG", first);
    // Must not be counted: the folder is expected to hold two pictures, not three.
    WriteFile(card / "notes.txt", Pattern(10, 3));
    std::filesystem::create_directory(card / "MORE");
    const Bytes inner = Pattern(2000, 4);
    WriteFile(card / "MORE" / "c.jpg", inner);
    ::setenv("VT_FAKE_ASPI_CARD", card.c_str(), 1);
    ::setenv("VT_QEVORA_ASPI_MODULE", VT_FAKE_ASPI, 1);
    Create();

    EXPECT_EQ(Call(0x1, com::DISPATCH_METHOD).value.lVal, 0);
    // Fatal, because the calls that follow address the first camera and mean nothing without it.
    ASSERT_EQ(Get(0x2), 1);
    EXPECT_EQ(com::Utf8FromBstr(Call(0x3, com::DISPATCH_PROPERTYGET, {Variant::I4(0)}).value.bstrVal), "KQ-3000EX");
    EXPECT_EQ(Call(0x20, com::DISPATCH_METHOD, {Variant::I4(0)}).value.lVal, 0);
    // The card: the JPEG files in name order.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}), 2);
    EXPECT_EQ(Picture(1), first);
    // Reads the name of the picture that Picture(1) has just selected, so it has to come before
    // Picture(2).
    EXPECT_EQ(com::Utf8FromBstr(Call(0x1C, com::DISPATCH_PROPERTYGET, {Variant::I4(0)}).value.bstrVal), "A.JPEG");
    EXPECT_EQ(Picture(2), second);
    // The card's sub-folder is a sub-folder of the camera's folder; a picture is its own
    // index.
    EXPECT_EQ(Call(0x1F, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::Text("\\")}).hr, com::S_OK);
    EXPECT_EQ(Get(0x1D, {Variant::I4(0)}), 1);
    // Writing 0x1F moves to a folder, but reading it gives the name of a sub-folder there:
    // "100KORVL" after moving to the root, "MORE" after moving into 100KORVL and putting index 1.
    EXPECT_EQ(Text(0x1F), "100KORVL");
    EXPECT_EQ(Call(0x1F, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::Text("100KORVL")}).hr, com::S_OK);
    EXPECT_EQ(Get(0x1D, {Variant::I4(0)}), 1);
    EXPECT_EQ(Call(0x1E, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::I4(1)}).hr, com::S_OK);
    EXPECT_EQ(Text(0x1F), "MORE");
    EXPECT_EQ(Call(0x1F, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::Text("MORE")}).hr, com::S_OK);
    // The count follows the current folder: 1 here, against 2 in the parent, and picture number 1
    // is now c.jpg.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}), 1);
    EXPECT_EQ(Picture(1), inner);
    EXPECT_EQ(Get(0x19, {Variant::I4(0)}), 2000);
    EXPECT_EQ(Call(0x1F, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::Text("\\")}).hr, com::S_OK);
    EXPECT_EQ(Call(0x1F, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::Text("100KORVL")}).hr, com::S_OK);
    // A shot is the first file again.
    EXPECT_EQ(Call(0x2A, com::DISPATCH_METHOD, {Variant::I4(0)}).hr, com::S_OK);
    // The two files of the folder plus the shot, which takes the last number, 3.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}), 3);
    EXPECT_EQ(Picture(3), first);
    // The model's zoom range.
    EXPECT_EQ(Call(0xE, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::I4(1000)}).hr, com::S_OK);
    // The put of 1000 succeeds but is held at the upper end of the range, so 210 is read back.
    EXPECT_EQ(Get(0xE, {Variant::I4(0)}), 210);
}

}  // namespace
