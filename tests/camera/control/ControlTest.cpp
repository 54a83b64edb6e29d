/*
 * Tests the control from the dispatch call down to the commands that a simulated camera records.
 * Many tests begin with Ready, then prepare values or faults on the camera, call a member, and
 * compare its result, its HRESULT or the recorded commands. Discovery and connection tests change
 * the fixture's devices instead. Where a call has to be refused before it reaches the camera, the
 * trace is cleared first and must still be empty afterwards.
 */
#include "ControlFixture.h"

#include <cstring>

#include "control/CameraTime.h"

using namespace vt::test;
using com::Variant;
using com::MakeHr;
namespace camera = vt::camera;
using com::BSTR;
using com::SAFEARRAY;

namespace {

// A new vector is filled with zeros, which is why the rows that send such an array expect zero
// bytes.
Variant ByteArray(std::uint32_t size) { return Variant::Array(com::SafeArrayCreateVector(com::VT_UI1, 0, size)); }

// Lowest byte first. The value is made unsigned before shifting, so negative numbers work too: -2
// becomes FE FF FF FF.
camera::Bytes Le32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

}  // namespace

TEST_F(ControlTest, TheBuildRegistersTheLibraryInTheProgramFolder)
{
    const char* folder = std::getenv("VT_PROGRAM_DIR");
    ASSERT_TRUE(folder);
    const auto program = std::filesystem::path(folder);
    // Only read here: whatever runs after this test gets a temporary machine hive again,
    // so no test writes into the real program folder.
    struct TemporaryHiveAfterwards {
        // A destructor does this because it also runs when an ASSERT below returns early.
        ~TemporaryHiveAfterwards() { vt::reg::SetMachineFolder(MakeTempDir("program")); }
    } restore;
    vt::reg::SetMachineFolder(program);
    const auto module = vt::reg::GetString(vt::reg::Hive::LocalMachine,
                                           "Software\\Classes\\CLSID\\{2AD8CCAC-15F6-48A2-B3FB-2EB54BE7D42F}\\InprocServer32", "");
    ASSERT_TRUE(module);
    EXPECT_TRUE(std::filesystem::exists(*module));
    // The name without a version leads to the versioned ProgID with which the fixture creates the
    // control.
    EXPECT_EQ(vt::reg::GetString(vt::reg::Hive::LocalMachine, "Software\\Classes\\Qevora.QevoraControl\\CurVer", ""),
              "Qevora.QevoraControl.1");
}

TEST_F(ControlTest, FindsConnectsAndNamesTheSupportedCamera)
{
    EXPECT_EQ(Method(0x1).value.lVal, 0);
    EXPECT_EQ(Get(0x38).value.lVal, 1);  // the drive path is open to this user
    EXPECT_EQ(Get(0x2).value.lVal, 1);   // the disk drive is no camera, sg2 cannot be opened
    EXPECT_EQ(com::Utf8FromBstr(Get(0x3, {Variant::I4(0)}).value.bstrVal), "SIMCAM-1");
    EXPECT_EQ(Get(0x39, {Variant::I4(0)}).value.lVal, 1);
    // Not connected yet.
    auto r = Get(0x5, {Variant::I4(0)});
    // The low byte 0x1A is 26, the number that 0x20 returns when the device is missing.
    EXPECT_EQ(r.hr, MakeHr(0x8004001A));
    EXPECT_EQ(r.description, "Error: QEV_NOT_CONNECTED");
    EXPECT_EQ(r.source, "Qevora.QevoraControl.1");
    EXPECT_EQ(Method(0x20, {Variant::I4(0)}).value.lVal, 0);
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}).value.lVal, 3);

    // Every count rebuilds the list: the connection is forgotten.
    EXPECT_EQ(Get(0x2).value.lVal, 1);
    // A client that counts again therefore has to connect again before it uses the camera.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}).hr, MakeHr(0x8004001A));
}

TEST_F(ControlTest, EveryMemberSendsItsCameraCommand)
{
    // Each row calls one member and expects exactly one camera command from it. Adding a member
    // means adding a row with its flags, its arguments and the command it sends.
    Ready();
    BSTR text = nullptr;
    // Thirteen slots because 0x46 takes that many output references. The rows share them, since
    // this test checks the commands and not the returned values.
    std::int32_t i4[13] = {};
    std::int16_t i2 = 0;
    com::DATE date = 0;
    // Builds the camera index followed by n output references, so refs(6) gives seven arguments.
    auto refs = [&](std::size_t n) {
        std::vector<Variant> v{Variant::I4(0)};
        for (std::size_t i = 0; i < n; ++i)
            v.push_back(Variant::RefI4(&i4[i]));
        return v;
    };
    const auto M = com::DISPATCH_METHOD, G = com::DISPATCH_PROPERTYGET, P = com::DISPATCH_PROPERTYPUT;
    const Variant cam0 = Variant::I4(0);
    struct Row {
        com::DISPID id;
        std::uint16_t flags;
        std::vector<Variant> args;
        // In the rows, 1 goes with reading a number, 0 with writing one, 6 with receiving data, 5
        // with sending data and 2 with an action. A property may use different codes for reading
        // and writing, as 0x1B does with 39 and 9.
        int kind;
        int code;
        // Not always a plain copy of the argument. Tenths go out as a numerator with the
        // denominator 10, so 35 becomes 23 00 00 00 0A 00 00 00. An action carries one byte, so
        // 0x102 becomes 02. The four numbers of 0x48 are followed by zeros up to 32 bytes, and
        // 0x4F puts the 10 between its 28 and 125.
        camera::Bytes params;  // checked when not empty
    };
    // The rows run in order on one camera and one connection, so what an earlier row writes is
    // still there for later ones.
    const std::vector<Row> rows = {
        {0x5, G, {cam0}, 1, 10, {}},
        {0x6, G, {cam0}, 1, 11, {}},
        {0x7, G, {cam0}, 1, 2, {}},
        {0x7, P, {cam0, Variant::Date(38113.0 + 25688.0 / 86400)}, 0, 2, Le32(1083827288)},
        {0x8, G, {cam0}, 1, 24, {}},   {0x8, P, {cam0, Variant::I4(5)}, 0, 24, Le32(5)},
        {0x9, G, {cam0}, 1, 23, {}},   {0x9, P, {cam0, Variant::I4(6)}, 0, 23, Le32(6)},
        {0xA, G, {cam0}, 1, 38, {}},   {0xA, P, {cam0, Variant::I4(7)}, 0, 38, Le32(7)},
        {0xB, G, {cam0}, 1, 41, {}},   {0xB, P, {cam0, Variant::I4(1)}, 0, 41, Le32(1)},
        {0xC, G, {cam0}, 1, 35, {}},   {0xC, P, {cam0, Variant::I4(-2)}, 0, 35, Le32(-2)},
        {0xD, P, {cam0, Variant::I4(2)}, 0, 4, Le32(2)},
        {0xE, G, {cam0}, 6, 71, {}},
        {0xE, P, {cam0, Variant::I4(35)}, 5, 71, {0x23, 0, 0, 0, 0x0A, 0, 0, 0}},
        {0xF, G, {cam0}, 1, 72, {}},   {0xF, P, {cam0, Variant::I4(2)}, 0, 72, Le32(2)},
        {0x10, G, {cam0}, 1, 33, {}},  {0x10, P, {cam0, Variant::I4(1)}, 0, 33, Le32(1)},
        {0x11, G, {cam0}, 1, 7, {}},   {0x11, P, {cam0, Variant::I4(2)}, 0, 7, Le32(2)},
        {0x12, G, {cam0}, 1, 1, {}},   {0x12, P, {cam0, Variant::I4(9)}, 0, 1, Le32(9)},
        {0x13, P, {cam0, Variant::I4(1)}, 0, 30, Le32(1)},
        {0x14, G, {cam0}, 1, 20, {}},  {0x14, P, {cam0, Variant::I4(255)}, 0, 20, Le32(255)},
        {0x15, G, {cam0}, 6, 69, {}},
        {0x15, P, {cam0, Variant::I4(-3)}, 5, 69, {0xFD, 0xFF, 0xFF, 0xFF, 0x0A, 0, 0, 0}},
        {0x16, G, {cam0}, 1, 70, {}},  {0x16, P, {cam0, Variant::I4(5)}, 0, 70, Le32(5)},
        {0x17, G, {cam0}, 1, 85, {}},  {0x17, P, {cam0, Variant::I4(100)}, 0, 85, Le32(100)},
        {0x18, G, {cam0}, 1, 103, {}}, {0x18, P, {cam0, Variant::I4(4)}, 0, 103, Le32(4)},
        {0x19, G, {cam0}, 1, 13, {}},
        {0x1A, G, {cam0}, 1, 12, {}},
        {0x1B, G, {cam0}, 1, 39, {}},
        {0x1B, P, {cam0, Variant::I4(0x101)}, 2, 9, {0x01}},
        {0x1C, G, {cam0}, 6, 79, {}},
        {0x1D, G, {cam0}, 1, 83, {}},
        {0x1E, P, {cam0, Variant::I4(1)}, 0, 83, Le32(1)},
        {0x1F, G, {cam0}, 6, 84, {}},
        {0x1F, P, {cam0, Variant::Text("DCIM100")}, 5, 84, {'D', 'C', 'I', 'M', '1', '0', '0'}},
        {0x22, M, {cam0, Variant::I4(160), ByteArray(160)}, 6, 15, {}},
        {0x23, M, {cam0, Variant::I4(5000), ByteArray(5000)}, 6, 14, {}},
        {0x25, M, {cam0, Variant::I4(100), ByteArray(100)}, 6, 14, {}},
        {0x29, M, {cam0}, 2, 5, {0}},
        {0x2A, M, {cam0}, 2, 2, {0}},
        {0x2B, M, {cam0, Variant::I4(0x102)}, 2, 8, {0x02}},
        {0x2C, G, {cam0}, 6, 22, {}},
        {0x2C, P, {cam0, Variant::Text("CAM-7")}, 5, 22, {'C', 'A', 'M', '-', '7'}},
        {0x2D, M, {cam0, ByteArray(64)}, 6, 124, {}},
        {0x2E, M, {cam0, ByteArray(64)}, 5, 124, camera::Bytes(64, 0)},
        {0x2F, M, {cam0, ByteArray(32)}, 6, 87, {}},
        {0x30, M, {cam0, ByteArray(32)}, 5, 87, camera::Bytes(32, 0)},
        {0x31, M, {cam0, ByteArray(32)}, 6, 46, {}},
        {0x32, M, {cam0, ByteArray(32)}, 6, 47, {}},
        {0x33, M, {cam0, ByteArray(76)}, 6, 74, {}},
        {0x34, M, {cam0, ByteArray(88)}, 6, 67, {}},
        {0x35, M, {cam0, ByteArray(16)}, 6, 91, {}},
        {0x36, M, {cam0, ByteArray(20)}, 6, 102, {}},
        {0x37, M, {cam0, ByteArray(20)}, 5, 102, camera::Bytes(20, 0)},
        {0x46, M, refs(13), 6, 124, {}},
        {0x47, M, refs(6), 6, 87, {}},
        {0x48, M, {cam0, Variant::I4(1), Variant::I4(3), Variant::I4(2), Variant::I4(1)}, 5, 87,
         {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x49, M, {cam0, Variant::RefI4(&i4[0]), Variant::RefI4(&i4[1]), Variant::RefI4(&i4[2]), Variant::RefI4(&i4[3]),
                   Variant::RefI2(&i2), Variant::RefI4(&i4[4]), Variant::RefI4(&i4[5])}, 6, 46, {}},
        {0x4A, M, {cam0, Variant::RefI4(&i4[0]), Variant::RefI4(&i4[1]), Variant::RefI4(&i4[2]), Variant::RefI4(&i4[3]),
                   Variant::RefDate(&date), Variant::RefI4(&i4[4])}, 6, 47, {}},
        {0x4B, M, {cam0, Variant::RefI4(&i4[0]), Variant::RefI4(&i4[1]), Variant::RefI4(&i4[2]), Variant::RefI4(&i4[3]),
                   Variant::RefBstr(&text), Variant::RefI4(&i4[4]), Variant::RefI4(&i4[5]), Variant::RefI4(&i4[6]),
                   Variant::RefI4(&i4[7]), Variant::RefI4(&i4[8])}, 6, 74, {}},
        {0x4C, M, {cam0, Variant::RefI4(&i4[0]), Variant::RefBstr(&text), Variant::RefBstr(&text), Variant::RefI4(&i4[1]),
                   Variant::RefI4(&i4[2])}, 6, 67, {}},
        {0x4D, M, {cam0, Variant::RefBstr(&text), Variant::RefI4(&i4[0]), Variant::RefDate(&date)}, 6, 91, {}},
        {0x4E, M, refs(3), 6, 102, {}},
        {0x4F, M, {cam0, Variant::I4(3), Variant::I4(28), Variant::I4(125)}, 5, 102,
         {3, 0, 0, 0, 28, 0, 0, 0, 10, 0, 0, 0, 125, 0, 0, 0, 0, 0, 0, 0}},
        {0x26, M, {cam0}, 2, 7, {0}},
        {0x28, M, {cam0}, 2, 0, {0}},
        {0x27, M, {cam0}, 2, 1, {0}},
    };
    for (const auto& row : rows) {
        // Without this the commands of earlier rows would be counted as well.
        cam->ClearTrace();
        const auto r = Call(row.id, row.flags, row.args);
        ASSERT_EQ(r.hr, com::S_OK) << std::hex << row.id << " " << r.description;
        const auto commands = Commands(*cam);
        // An ASSERT, because the lines below index the first command. It also catches a member
        // that sends an extra query.
        ASSERT_EQ(commands.size(), 1u) << std::hex << row.id;
        EXPECT_EQ(commands[0].kind, row.kind) << std::hex << row.id;
        EXPECT_EQ(commands[0].code, row.code) << std::hex << row.id;
        if (!row.params.empty()) {
            EXPECT_EQ(commands[0].params, row.params) << std::hex << row.id;
        }
    }
    com::SysFreeString(text);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(cam->violations.empty()) << cam->violations.front();
}

TEST_F(ControlTest, TextsCrossInTheAnsiCodePageAndRecordTextsStayInsideTheirFields)
{
    Ready();
    // Sent texts: Windows-1251 bytes; the camera ID is cut to 31 characters, a folder name is sent whole.
    ASSERT_EQ(Put(0x1F, {Variant::I4(0), Variant::Text("Фото")}).hr, com::S_OK);
    // Four Cyrillic letters give four bytes, where UTF-8 would need eight, and no terminating zero
    // is sent.
    EXPECT_EQ(Commands(*cam).back().params, (camera::Bytes{0xD4, 0xEE, 0xF2, 0xEE}));
    const std::string forty(40, 'x');
    ASSERT_EQ(Put(0x2C, {Variant::I4(0), Variant::Text(forty)}).hr, com::S_OK);
    EXPECT_EQ(Commands(*cam).back().params, camera::Bytes(31, 'x'));
    ASSERT_EQ(Put(0x2C, {Variant::I4(0), Variant{}}).hr, com::S_OK);  // no text: an empty one
    EXPECT_TRUE(Commands(*cam).back().params.empty());

    // Received texts come back as the same characters.
    cam->blobs[22] = {0xCA, 0xE0, 0xEC, 0x2D, 0x31, 0};
    // The zero at the end of the stored bytes ends the text and does not become a character of it.
    EXPECT_EQ(com::Utf8FromBstr(Get(0x2C, {Variant::I4(0)}).value.bstrVal), "Кам-1");

    // A folder name of eight characters has no terminating zero and ends with its field.
    BSTR name = nullptr;
    std::int32_t attributes = 0;
    com::DATE date = 0;
    ASSERT_EQ(Method(0x4D, {Variant::I4(0), Variant::RefBstr(&name), Variant::RefI4(&attributes), Variant::RefDate(&date)}).hr,
              com::S_OK);
    EXPECT_EQ(com::Utf8FromBstr(name), "100SIMCM");
    EXPECT_EQ(attributes, 0x10);
    // 1000000000 seconds are 11574 days and 6400 seconds. Added to day 25569, which is 1970-01-01,
    // this gives about 37143.074. The tolerance absorbs the rounding of the fraction.
    EXPECT_NEAR(date, *vt::qevora::CameraTimeToDate(1000000000), 1e-9);
    // A returned BSTR belongs to the caller.
    com::SysFreeString(name);
}

TEST_F(ControlTest, ScalarCustomValuesSendTenthsAsFractions)
{
    Ready();
    std::vector<Variant> args{Variant::I4(0), Variant::I4(1), Variant::I4(2), Variant::I4(63), Variant::I4(28),
                              Variant::I4(125), Variant::I4(-3)};
    // The values 100 to 106 are all different, so two exchanged fields would show up in the checks
    // at the end.
    for (int i = 0; i < 7; ++i)
        args.push_back(Variant::I4(100 + i));
    ASSERT_EQ(Method(0x45, args).hr, com::S_OK);
    const auto commands = Commands(*cam);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, 124);
    camera::QevCustomValue sent{};
    // Guards the memcpy below: a shorter parameter block would be read past its end.
    ASSERT_EQ(commands[0].params.size(), sizeof sent);
    std::memcpy(&sent, commands[0].params.data(), sizeof sent);
    EXPECT_EQ(sent.nFlashMode, 1);
    EXPECT_EQ(sent.nSpotMacro, 2);
    // 63 stands for 6.3 and travels as 63/10. Focal length, aperture and exposure bias get a
    // denominator, while the exposure time of 125 is sent as it is.
    EXPECT_EQ(sent.nFocal_length_numerator, 63);
    EXPECT_EQ(sent.nFocal_length_denominator, 10);
    EXPECT_EQ(sent.nAperture_numerator, 28);
    EXPECT_EQ(sent.nAperture_denominator, 10);
    EXPECT_EQ(sent.nExposureTime, 125);
    EXPECT_EQ(sent.nExpoBias_numerator, -3);
    EXPECT_EQ(sent.nExpoBias_denominator, 10);
    EXPECT_EQ(sent.nFocusMode, 100);
    EXPECT_EQ(sent.nProgramMode, 106);

    // Reading back through the scalar form gives the numerators.
    std::int32_t out[13] = {};
    // With the camera index this makes fourteen arguments, in the same order as for the sending
    // member.
    std::vector<Variant> refs{Variant::I4(0)};
    for (auto& o : out)
        refs.push_back(Variant::RefI4(&o));
    ASSERT_EQ(Method(0x46, refs).hr, com::S_OK);
    // The three denominators are left out, so a client sees the same thirteen numbers that it
    // passed in.
    const std::int32_t expected[13] = {1, 2, 63, 28, 125, -3, 100, 101, 102, 103, 104, 105, 106};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

TEST_F(ControlTest, FailuresArriveAsAutomationErrorsWithTheirTexts)
{
    Ready();
    struct Case {
        // Runs directly before its own call, so that an injected fault meets that call and not an
        // earlier one.
        std::function<void()> arrange;
        com::DISPID id;
        std::uint16_t flags;
        std::vector<Variant> args;
        std::uint32_t hr;
        const char* text;
    };
    // Camera 1 is out of range because the list holds just camera 0. The codes 0x15, 0x11 and 0x05
    // are queued three times so that repeated attempts meet the same answer, while 0x18 and the
    // bad checksum are queued once. The case that sets gone has to stay last: nothing resets it,
    // so later cases would find no camera.
    const std::vector<Case> cases = {
        {[] {}, 0x5, com::DISPATCH_PROPERTYGET, {Variant::I4(1)}, 0x80040018, "Error: QEV_BAD_CAM_NO"},
        {[&] { cam->InjectCode(0x15); cam->InjectCode(0x15); cam->InjectCode(0x15); }, 0x8, com::DISPATCH_PROPERTYPUT,
         {Variant::I4(0), Variant::I4(1)}, 0x8004000E, "Error: QEV_NAK1_RESPONSE"},
        {[&] { cam->InjectCode(0x11); cam->InjectCode(0x11); cam->InjectCode(0x11); }, 0x8, com::DISPATCH_PROPERTYPUT,
         {Variant::I4(0), Variant::I4(1)}, 0x8004000F, "Error: QEV_DC1_RESPONSE"},
        {[&] { cam->InjectCode(0x05); cam->InjectCode(0x05); cam->InjectCode(0x05); }, 0x8, com::DISPATCH_PROPERTYPUT,
         {Variant::I4(0), Variant::I4(1)}, 0x8004000D, "Error: QEV_CAMERA_BAD_RESPONSE"},
        {[&] { cam->Inject({SimFault::Kind::BadChecksum}); }, 0x5, com::DISPATCH_PROPERTYGET, {Variant::I4(0)},
         0x80040010, "Error: QEV_BAD_CHECKSUM"},
        {[&] { cam->InjectCode(0x18); }, 0x2C, com::DISPATCH_PROPERTYPUT, {Variant::I4(0), Variant::Text("X")},
         0x8004001F, "Error: QEV_ERROR"},
        {[&] { cam->gone = true; }, 0x5, com::DISPATCH_PROPERTYGET, {Variant::I4(0)}, 0x8004001A,
         "Error: QEV_NOT_CONNECTED"},
    };
    // Automation reports the error in three places, and a client may read any of them: the
    // HRESULT, the description and the source. The index is printed to tell the cases apart.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].arrange();
        const auto r = Call(cases[i].id, cases[i].flags, cases[i].args);
        EXPECT_EQ(static_cast<std::uint32_t>(r.hr), cases[i].hr) << i;
        EXPECT_EQ(r.description, cases[i].text) << i;
        EXPECT_EQ(r.source, "Qevora.QevoraControl.1") << i;
    }
    // Members that do not fail.
    EXPECT_EQ(Put(0x4, {Variant::I4(9), Variant::I4(1)}).hr, com::S_OK);
    EXPECT_EQ(Method(0x24, {Variant::I4(9), Variant::I4(10), Variant::I4(0)}).hr, com::S_OK);
    EXPECT_EQ(Get(0x39, {Variant::I4(9)}).value.lVal, 0);
}

TEST_F(ControlTest, ConnectReportsAMissingDeviceAs26AndOtherFailuresAs255)
{
    devices.paths = {"/dev/sg1"};
    ASSERT_EQ(Method(0x1).value.lVal, 0);
    ASSERT_EQ(Get(0x2).value.lVal, 1);
    // Removed after the count, so the list still has the camera and 0x20 gets as far as opening
    // its path.
    devices.cameras.erase("/dev/sg1");  // the drive has been removed
    auto r = Method(0x20, {Variant::I4(0)});
    // A failed connect is no automation error: the call succeeds and the reason is in the returned
    // value, which a client has to check.
    EXPECT_EQ(r.hr, com::S_OK);
    EXPECT_EQ(r.value.lVal, 26);
    // Both errors say that the device behind the path is gone, so they give the same 26 as a path
    // that has vanished.
    for (int gone : {ENXIO, ENODEV}) {
        devices.openErrors["/dev/sg1"] = gone;
        EXPECT_EQ(Method(0x20, {Variant::I4(0)}).value.lVal, 26) << gone;
    }
    // Here the device may exist but cannot be used, which gives the general 255.
    for (int other : {EACCES, EBUSY, EIO}) {
        devices.openErrors["/dev/sg1"] = other;
        EXPECT_EQ(Method(0x20, {Variant::I4(0)}).value.lVal, 255) << other;
    }
    EXPECT_EQ(Method(0x20, {Variant::I4(4)}).value.lVal, 255);  // no such camera
    // DisConnect of a camera that is not connected is fine; of an unknown one it fails.
    EXPECT_EQ(Method(0x21, {Variant::I4(0)}).hr, com::S_OK);
    // This is a plain E_FAIL, and not the bad camera number error that 0x5 gives for an unknown
    // index.
    EXPECT_EQ(Method(0x21, {Variant::I4(4)}).hr, com::E_FAIL);
}

TEST_F(ControlTest, ConnectingAgainClosesTheEarlierDevice)
{
    Ready();
    // A weak pointer watches the first device without keeping it alive.
    std::weak_ptr<SimCamera> first = devices.cameras["/dev/sg1"];
    auto replacement = std::make_shared<SimCamera>(true, "SIMCAM-1 ZOOM");
    devices.cameras["/dev/sg1"] = replacement;
    // The map entry has been replaced, so after this the control is the only possible holder of
    // the first device. The fixture's cam is null from here on.
    cam.reset();
    ASSERT_EQ(Method(0x20, {Variant::I4(0)}).value.lVal, 0);
    EXPECT_TRUE(first.expired());  // nothing holds the first device any more
    // Answered by the replacement, as the next check on its commands confirms.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}).value.lVal, 3);
    EXPECT_FALSE(Commands(*replacement).empty());
}

TEST_F(ControlTest, InitControlReportsAnUnusableDrivePath)
{
    // An access error on the first path does not make 0x1 fail. It still returns 0 but switches
    // 0x38 to 0, and the next count then uses the other kind of device.
    devices.openErrors["/dev/sg0"] = EACCES;
    EXPECT_EQ(Method(0x1).value.lVal, 0);
    EXPECT_EQ(Get(0x38).value.lVal, 0);  // the maker's driver devices, which this system lacks
    EXPECT_EQ(Get(0x2).value.lVal, 0);
    devices.driverCount = 3;
    Get(0x2);
    // Compares just the last three opens, because the list also holds the earlier attempts on the
    // drive paths.
    EXPECT_EQ(std::vector<std::string>(devices.opened.end() - 3, devices.opened.end()),
              (std::vector<std::string>{"drv0", "drv1", "drv2"}));
    // A client may choose the drive path between InitControl and the count.
    ASSERT_EQ(Put(0x38, {Variant::I4(1)}).hr, com::S_OK);
    devices.openErrors.clear();
    // The count follows the path chosen through 0x38 without a new call of 0x1.
    EXPECT_EQ(Get(0x2).value.lVal, 1);

    // An I/O error is treated differently from a refused access: 0x1 itself reports 29 instead of
    // turning to the driver devices.
    devices.openErrors["/dev/sg0"] = EIO;
    EXPECT_EQ(Method(0x1).value.lVal, 29);
}

TEST_F(ControlTest, ByteArraysAreFilledNoFurtherThanAskedOrHeld)
{
    Ready();
    // Pictures are numbered from 1 here, so picture 1 is the element at index 0 below.
    ASSERT_EQ(Put(0xD, {Variant::I4(0), Variant::I4(1)}).hr, com::S_OK);
    const auto& picture = cam->folders[0].pictures[0].data;
    struct Case {
        std::int32_t asked;
        std::uint32_t held;
        std::size_t filled;
    };
    // The number of bytes filled is the smaller of asked and held, and a negative request counts
    // as zero: 5000 asked with 100 held fills 100, and -5 asked with 50 held fills none.
    for (const Case c : {Case{5000, 6000, 5000}, Case{5000, 100, 100}, Case{100, 6000, 100}, Case{-5, 50, 0}}) {
        SAFEARRAY* array = com::SafeArrayCreateVector(com::VT_UI1, 0, c.held);
        auto r = Method(0x23, {Variant::I4(0), Variant::I4(c.asked), Variant::RefArray(&array)});
        EXPECT_EQ(r.hr, com::S_OK) << c.asked;
        const auto* data = static_cast<const std::uint8_t*>(array->pvData);
        EXPECT_TRUE(std::equal(data, data + c.filled, picture.begin())) << c.asked;
        // The array starts out zeroed, so a byte that is not zero past the filled part would
        // reveal a write too far.
        EXPECT_TRUE(std::all_of(data + c.filled, data + c.held, [](std::uint8_t b) { return b == 0; })) << c.asked;
        // The control has to give back each lock that it takes on the caller's array.
        EXPECT_EQ(array->cLocks, 0u);
        com::SafeArrayDestroy(array);
    }
    // Not a byte array: nothing is received and the call succeeds.
    cam->ClearTrace();
    EXPECT_EQ(Method(0x23, {Variant::I4(0), Variant::I4(100), Variant::I4(7)}).hr, com::S_OK);
    EXPECT_EQ(Method(0x25, {Variant::I4(0), Variant::I4(100), Variant::Text("x")}).hr, com::S_OK);
    EXPECT_TRUE(cam->Trace().empty());
}

TEST_F(ControlTest, RecordMembersNeedARecordOrALargeEnoughArray)
{
    Ready();
    // The index is the camera's command code: 1 is read by 0x12 and 7 by 0x11.
    cam->values[1] = 1;  // resolution
    cam->values[7] = 2;  // flash
    // Too small an array, or neither a record nor an array: refused without camera I/O.
    for (auto bad : {ByteArray(31), Variant::I4(1), Variant{}}) {
        auto r = Method(0x31, {Variant::I4(0), bad});
        EXPECT_EQ(r.hr, com::E_INVALIDARG);
    }
    EXPECT_TRUE(cam->Trace().empty());
    // Has the same GUID as the valid record below but only 8 bytes, so it is the size that gets it
    // refused.
    auto small = com::MakeRecordInfo(com::Guid("{E5DB8CCA-180A-4B2B-BDB3-30F259DBFBAA}"), 8);
    EXPECT_EQ(Method(0x31, {Variant::I4(0), Variant::Record(small.Get(), nullptr)}).hr, com::E_INVALIDARG);
    EXPECT_TRUE(cam->Trace().empty());

    // A record held directly, and by reference from a variant.
    auto info = com::MakeRecordInfo(com::Guid("{E5DB8CCA-180A-4B2B-BDB3-30F259DBFBAA}"), 32);
    Variant record = Variant::Record(info.Get(), nullptr);
    // Passed by reference, so that the control fills the caller's own variant and the bytes can be
    // read from it afterwards.
    ASSERT_EQ(Method(0x31, {Variant::I4(0), Variant::RefVariant(&record)}).hr, com::S_OK);
    camera::QevCameraProp prop{};
    std::memcpy(&prop, record.record.pvRecord, sizeof prop);
    EXPECT_EQ(prop.res_select, 1);
    EXPECT_EQ(prop.flash_ctl, 2);
    EXPECT_EQ(prop.picture_count, 3);     // the pictures of the camera's folder
    EXPECT_EQ(prop.remaining_count, 97);  // and the room left on its card
    EXPECT_EQ(prop.battery_status, 3);

    // An array of the record's size works for sends too.
    Variant array = ByteArray(32);
    static_cast<std::uint8_t*>(array.parray->pvData)[0] = 2;
    cam->ClearTrace();
    ASSERT_EQ(Method(0x30, {Variant::I4(0), array}).hr, com::S_OK);
    // at() throws when no command or parameter was recorded, so a missing send fails the test
    // instead of reading out of bounds.
    EXPECT_EQ(Commands(*cam).at(0).params.at(0), 2);
}

TEST_F(ControlTest, CameraTimeRoundTripsAndRefusesWhatItCannotKeep)
{
    Ready();
    // Day 38113 is 12544 days after 1970-01-01, which is day 25569. 12544 * 86400 + 25688 gives
    // the 1083827288 seconds expected below, with no time zone shift.
    const double date = 38113.0 + 25688.0 / 86400;  // 2004-05-06 07:08:08
    ASSERT_EQ(Put(0x7, {Variant::I4(0), Variant::Date(date)}).hr, com::S_OK);
    EXPECT_EQ(cam->Value(2), 1083827288u);
    auto r = Get(0x7, {Variant::I4(0)});
    EXPECT_EQ(r.value.vt, com::VT_DATE);
    EXPECT_NEAR(r.value.date, date, 1e-9);

    cam->ClearTrace();
    // 50424.5 would be 2147515200 seconds, just over the signed 32-bit maximum of 2147483647, and
    // 80000 lies far beyond it. 29000 would be 296438400 seconds, which fits, so the lower limit
    // is later than 1970.
    for (double refused : {29000.0, 80000.0, 50424.5}) {
        EXPECT_EQ(Put(0x7, {Variant::I4(0), Variant::Date(refused)}).hr, com::E_FAIL) << refused;
    }
    EXPECT_TRUE(Commands(*cam).empty());

    // As a signed number this is -5. The read then gives the date 0.0 instead of a day before
    // 1970.
    cam->values[2] = 0xFFFFFFFBu;  // a negative count
    EXPECT_EQ(Get(0x7, {Variant::I4(0)}).value.date, 0.0);
}

TEST_F(ControlTest, BusyCameraRefusesCommandsAndDisconnectUntilTheCaptureEnds)
{
    EventSink first, second;
    Ready();
    com::ComPtr<com::IConnectionPoint> point;
    auto container = control.As<com::IConnectionPointContainer>(com::IID_IConnectionPointContainer);
    ASSERT_EQ(container->FindConnectionPoint(vt::qevora::DIID_IQevoraControlEvents, point.Put()), com::S_OK);
    std::uint32_t c1 = 0, c2 = 0;
    ASSERT_EQ(point->Advise(&first, &c1), com::S_OK);
    ASSERT_EQ(point->Advise(&second, &c2), com::S_OK);

    // Set before the capture starts. It stops action 2, the one that 0x2A sends, so the busy state
    // lasts until the test ends it and no timing is involved.
    cam->HoldAction(2);
    // The last argument asks for a capture in the background. The call returns at once with a
    // value that is not zero, while a synchronous action returns 0.
    auto r = Method(0x2A, {Variant::I4(0), Variant::I4(1)});
    ASSERT_EQ(r.hr, com::S_OK);
    EXPECT_NE(r.value.lVal, 0);
    // Makes sure that the capture has reached the camera before the checks on the busy state.
    cam->WaitUntilHeld();

    EXPECT_EQ(Get(0x39, {Variant::I4(0)}).value.lVal, 0);
    r = Get(0x5, {Variant::I4(0)});
    EXPECT_EQ(r.hr, MakeHr(0x8004001E));
    EXPECT_EQ(r.description, "Error: QEV_ERROR");
    EXPECT_EQ(Method(0x21, {Variant::I4(0)}).hr, com::E_FAIL);

    cam->ReleaseAction();
    // The event is delivered by a posted task, so it cannot arrive until this thread runs the
    // queue. The sink's mutex is taken here while postMutex is held. That cannot deadlock with
    // Invoke, because tasks run with postMutex released.
    RunPostedUntil([&] {
        std::lock_guard lock(second.mutex);
        return !second.events.empty();
    });
    for (EventSink* sink : {&first, &second}) {
        std::lock_guard lock(sink->mutex);
        ASSERT_EQ(sink->events.size(), 1u);
        EXPECT_EQ(sink->events[0].id, 2);
        EXPECT_EQ(sink->events[0].args, std::vector<std::int32_t>{0});
        // Delivered on the control's own thread, through the host's hook.
        EXPECT_EQ(sink->events[0].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(Get(0x39, {Variant::I4(0)}).value.lVal, 1);
    // One more than the 3 of a fresh camera, since the capture has added a picture.
    EXPECT_EQ(Get(0x5, {Variant::I4(0)}).value.lVal, 4);
    EXPECT_EQ(Method(0x21, {Variant::I4(0)}).hr, com::S_OK);

    // Preview is synchronous whatever its flag says.
    Method(0x20, {Variant::I4(0)});
    r = Method(0x29, {Variant::I4(0), Variant::I4(1)});
    EXPECT_EQ(r.hr, com::S_OK);
    EXPECT_EQ(r.value.lVal, 0);
    EXPECT_EQ(Get(0x39, {Variant::I4(0)}).value.lVal, 1);
    // Both sinks live on the stack and are destroyed before TearDown releases the control, so they
    // are detached here.
    point->Unadvise(c1);
    point->Unadvise(c2);
}

TEST_F(ControlTest, ProgressReachesEverySinkAfterEachBlock)
{
    EventSink first, second;
    Ready();
    com::ComPtr<com::IConnectionPoint> point;
    auto container = control.As<com::IConnectionPointContainer>(com::IID_IConnectionPointContainer);
    ASSERT_EQ(container->FindConnectionPoint(vt::qevora::DIID_IQevoraControlEvents, point.Put()), com::S_OK);
    std::uint32_t c1 = 0, c2 = 0;
    point->Advise(&first, &c1);
    point->Advise(&second, &c2);
    // 15000 bytes are three blocks of 4000 and a last one of 3000, which gives the four totals
    // expected below.
    cam->blockSize = 4000;
    Put(0xD, {Variant::I4(0), Variant::I4(3)});  // 15000 bytes: four blocks
    Variant buffer = ByteArray(15000);
    ASSERT_EQ(Method(0x23, {Variant::I4(0), Variant::I4(15000), Variant::RefVariant(&buffer)}).hr, com::S_OK);
    // Each event has the camera index and the bytes received so far, not the size of the block.
    const std::vector<std::vector<std::int32_t>> expected = {{0, 4000}, {0, 8000}, {0, 12000}, {0, 15000}};
    for (EventSink* sink : {&first, &second}) {
        std::vector<std::vector<std::int32_t>> got;
        // No lock and no posted task are needed: the events are delivered while 0x23 is still
        // running, so they are complete once it returns.
        for (const auto& e : sink->events) {
            EXPECT_EQ(e.id, 1);
            got.push_back(e.args);
        }
        EXPECT_EQ(got, expected);
    }
    point->Unadvise(c1);
    point->Unadvise(c2);
}

// Uses no fixture, because the SetUp of ControlTest requires the creation to succeed.
TEST(ControlCreation, AFailingTransportFailsTheCreation)
{
    vt::reg::SetMachineFolder(MakeTempDir("program"));
    ASSERT_EQ(com::RegisterServer(ControlTest::Module()), com::S_OK);
    // The error comes up while the manager is being built inside the creation. The client gets it
    // as the HRESULT, and its pointer stays null.
    vt::qevora::SetManagerFactory([]() -> std::unique_ptr<camera::CameraManager> {
        return std::make_unique<vt::qevora::ScsiCameraManager>(std::make_unique<camera::ScsiTransport>(1),
                                                               vt::qevora::MakeSystemDeviceSource());
    });
    com::ComPtr<com::IDispatch> control;
    EXPECT_EQ(com::CreateInstanceByProgId("Qevora.QevoraControl.1", com::IID_IDispatch, control.PutVoid()),
              MakeHr(0x80040016));
    EXPECT_FALSE(control);
    // There is no TearDown here, so the factory has to be cleared by hand or it would stay
    // installed for later tests.
    vt::qevora::SetManagerFactory({});
}
