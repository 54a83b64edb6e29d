#include "sources/ForKorvell.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SubsystemCalls.h"

#include "com/Client.h"
#include "core/NumberedError.h"
#include "registry/Registry.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using vt::reg::Hive;

namespace {

// The key under the machine hive; the test reads the value Type_S from it.
const char* kKey = "Software\\Korvell\\Qev\\SupportedCamera";

const QString kNoLink = QStringLiteral(
    "Нет связи с фотокамерой Korvell.\rВозможные причины:\r- фотокамера выключена\r"
    "- фотокамера не подключена к компьютеру\r- фотокамера не переведена в режим управления с компьютера\r"
    "- на карте памяти фотокамеры не осталось свободного места для записи фотографии.");

// A control member that fails the way the camera control does: DISP_E_EXCEPTION with the
// automation error and its description in the exception info.
class FailingMember final : public com::IDispatch {
public:
    FailingMember(com::HRESULT code, std::string description) : code_(code), description_(std::move(description)) {}
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        // Any other interface gets a null pointer along with E_NOINTERFACE, as COM requires, so a
        // caller cannot pick up a stale pointer.
        if (iid == com::IID_IUnknown || iid == com::IID_IDispatch) {
            *object = static_cast<com::IDispatch*>(this);
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // Constant counts: the object lives on the test's stack and must not delete itself when its
    // last reference is released.
    com::ULONG AddRef() override { return 2; }
    com::ULONG Release() override { return 1; }
    com::HRESULT GetTypeInfoCount(std::uint32_t* n) override { *n = 0; return com::S_OK; }
    com::HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(const com::IID&, const char16_t**, std::uint32_t, com::LCID, com::DISPID*) override
    {
        return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID, const com::IID&, com::LCID, std::uint16_t, com::DISPPARAMS*, com::VARIANT*,
                        com::EXCEPINFO* excep, std::uint32_t*) override
    {
        // By COM convention the strings put here belong to the caller, which frees them, so new
        // ones are made on each call.
        excep->scode = code_;
        excep->bstrSource = com::BstrFromUtf8("Qevora.QevoraControl.1");
        excep->bstrDescription = com::BstrFromUtf8(description_);
        return com::DISP_E_EXCEPTION;
    }

private:
    com::HRESULT code_;
    std::string description_;
};

}  // namespace

TEST(CameraStartup, StartUpWritesTheListIntoTheProgramFoldersHive)
{
    vt::test::PrompterScope prompts;  // no message expected
    const auto elsewhere = vt::test::MakeTempDir("elsewhere");
    const auto program = vt::test::MakeTempDir("program");
    // Set to the wrong folder first, so the test passes only if SetSupportedCameras moves the hive
    // itself.
    vt::reg::SetMachineFolder(elsewhere);
    const QString previousPath = gAppPath;
    gAppPath = QString::fromStdString(program.string());

    SetSupportedCameras();

    // Put back before the checks, because the path is a global that other tests share.
    gAppPath = previousPath;
    EXPECT_EQ(vt::reg::HiveFile(Hive::LocalMachine), program / "registry.reg");
    EXPECT_EQ(vt::reg::GetString(Hive::LocalMachine, kKey, "Type_S"), sources::SupportedCameraList().toStdString());
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "registry.reg"));
}

TEST(CameraStartup, CameraAutomationErrorsGetTheCataloguesMessage)
{
    struct Case {
        std::uint32_t code;
        const char* description;
        QString shown;
    };
    // The shown number is the code read as a signed 32-bit value: 0x8004000D is 2147745805, and
    // less 4294967296 that gives -2147221491.
    const Case cases[] = {
        {0x8004000D, "Error: QEV_CAMERA_BAD_RESPONSE", QStringLiteral("Ошибка № -2147221491\r") + kNoLink},
        {0x8004001F, "Error: QEV_ERROR", QStringLiteral("Ошибка № -2147221473\r") + kNoLink},
        // Codes the catalogue does not know show the control's description.
        {0x8004001A, "Error: QEV_NOT_CONNECTED", QStringLiteral("Ошибка № -2147221478\rError: QEV_NOT_CONNECTED")},
        {0x8004001E, "Error: QEV_ERROR", QStringLiteral("Ошибка № -2147221474\rError: QEV_ERROR")},
    };
    for (const auto& c : cases) {
        FailingMember member(static_cast<com::HRESULT>(c.code), c.description);
        vt::test::PrompterScope prompts;
        prompts->ExpectMessage(ui::MsgResult::OK);
        try {
            com::InvokeOrRaise(&member, 0x5, com::DISPATCH_PROPERTYGET, {com::Variant::I4(0)});
            ADD_FAILURE() << "no error raised for " << std::hex << c.code;
        } catch (...) {
            ShowCurrentException();
        }
        EXPECT_EQ(prompts->MessageTexts(), QStringList{c.shown}) << std::hex << c.code;
        EXPECT_EQ(prompts->Log().at(0).title, QStringLiteral("Vantorel"));
    }
}

TEST(CameraStartup, SignedAndUnsignedFormsOfACodeAreOneNumber)
{
    // With a 64-bit long this literal is the positive 2147745805, yet it must find the same text
    // as the negative form.
    EXPECT_EQ(CatalogueText(0x8004000DL), kNoLink);
    EXPECT_EQ(CatalogueText(errnum::CameraNoLink), kNoLink);
    EXPECT_EQ(CatalogueText(0x8004001FL), kNoLink);
    // Program and platform numbers keep their value.
    EXPECT_EQ(SignedErrorNumber(20609), 20609);
    EXPECT_EQ(SignedErrorNumber(-5), -5);
    // The largest value that stays as it is; one more would set the sign bit of a 32-bit number.
    EXPECT_EQ(SignedErrorNumber(0x7FFFFFFFL), 0x7FFFFFFFL);
}
