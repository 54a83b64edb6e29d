/*
 * Takes a loadable server module through its whole life: registration, lookup by name or class id,
 * creation, late-bound calls, events and removal. Before each of its tests the fixture points the
 * machine hive at a temporary folder and registers the module there, so lookups find entries made
 * by real registration. Recording sinks write into one shared log, which shows what was delivered
 * and in which order. The last test needs no module and checks how tasks are posted to a thread.
 */
#include "com/Client.h"
#include "com/Connection.h"
#include "com/Server.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <thread>

using namespace com;
using vt::reg::Hive;

namespace {

// Both ids have to equal those the module itself uses: the first is compared with what it
// registers, the second with its event interface.
const CLSID kEchoClsid = Guid("{6F1A3B2C-0D4E-4F50-8A61-72B3C4D5E6F7}");
const IID kEchoEvents = Guid("{6F1A3B2C-0D4E-4F50-8A61-72B3C4D5E6F8}");

// The variable must be set before the tests run, as the path is built straight from the returned
// pointer.
std::filesystem::path EchoModule() { return std::getenv("VT_TEST_COM_SERVER"); }

// An event sink that writes down every call it gets.
class RecordingSink final : public IDispatch {
public:
    // The log is kept by reference and has to outlive the sink. Sinks given the same log record
    // their order among each other.
    explicit RecordingSink(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the sinks are local variables of a test.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(std::uint32_t* n) override { *n = 0; return S_OK; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const char16_t**, std::uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t, DISPPARAMS* p, VARIANT*, EXCEPINFO*, std::uint32_t*) override
    {
        std::string entry = name_ + ":" + std::to_string(id);
        // Arguments arrive last first, so walking from the end writes them in declared order: with
        // two, place 1 and then place 0. With none the loop does not run.
        for (std::uint32_t i = p->cArgs; i-- > 0;) {
            Variant text;
            // Converted to text so that numbers and strings can go into one entry alike.
            VariantChangeType(&text, &p->rgvarg[i], VT_BSTR);
            entry += "," + Utf8FromBstr(text.bstrVal);
        }
        log_.push_back(entry);
        return E_FAIL; // a failing sink must not stop the others
    }
    // The 1 stands for the test's own hold; anything above it is a reference held by someone else.
    ULONG refs = 1;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Has no dispatch interface to offer, so a connection point has to turn it down.
class NotADispatch final : public IUnknown {
public:
    HRESULT QueryInterface(const IID&, void** o) override { *o = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder comes first, since the registration on the next line writes into the machine
        // hive.
        vt::reg::SetMachineFolder(vt::test::MakeTempDir("program"));
        ASSERT_EQ(RegisterServer(EchoModule()), S_OK);
    }
};

}  // namespace

TEST_F(ServerTest, RegistrationWritesProgIdAndModuleIntoTheMachineHive)
{
    EXPECT_EQ(vt::reg::GetString(Hive::LocalMachine, "Software\\Classes\\VtTest.Echo.1\\CLSID", ""),
              GuidToString(kEchoClsid));
    std::filesystem::path module;
    ASSERT_EQ(InprocServerPath(kEchoClsid, &module), S_OK);
    // Both paths are resolved first, so links or another spelling of the same file make no
    // difference.
    EXPECT_EQ(std::filesystem::canonical(module), std::filesystem::canonical(EchoModule()));
}

TEST_F(ServerTest, CreatesByProgIdAndCallsLateBound)
{
    ComPtr<IDispatch> echo;
    ASSERT_EQ(CreateInstanceByProgId("VtTest.Echo.1", IID_IDispatch, echo.PutVoid()), S_OK);
    ASSERT_TRUE(echo);
    EXPECT_EQ(Invoke(echo.Get(), 1, DISPATCH_METHOD, {Variant::I4(3)}).value.lVal, 307);
    ASSERT_EQ(Invoke(echo.Get(), 2, DISPATCH_PROPERTYPUT, {Variant::Text("Камера")}).hr, S_OK);
    EXPECT_EQ(Utf8FromBstr(Invoke(echo.Get(), 2, DISPATCH_PROPERTYGET).value.bstrVal), "Камера");

    // 26 is 0x1A: it comes back in the low digits of the code and in decimal in the description.
    // The source and the description have crossed the module's border with the failure.
    auto r = Invoke(echo.Get(), 3, DISPATCH_METHOD, {Variant::I4(26)});
    EXPECT_EQ(r.hr, MakeHr(0x8004001A));
    EXPECT_EQ(r.source, "VtTest.Echo.1");
    EXPECT_EQ(r.description, "Error: 26");

    // The module stays while an object lives, and may go once none does.
    auto canUnload = [] {
        // The factory pointer is released when the lambda returns, so asking leaves no reference
        // behind that could keep the module in use.
        ComPtr<IClassFactory> f;
        CoGetClassObject(kEchoClsid, IID_IClassFactory, f.PutVoid());
        return f.Get() != nullptr;
    };
    EXPECT_TRUE(canUnload());
    // The object has to go before unused modules are freed, as its code lives in the module.
    // Creating another afterwards shows that the class can still be served.
    echo.Reset();
    CoFreeUnusedLibraries();
    ASSERT_EQ(CreateInstanceByProgId("VtTest.Echo.1", IID_IDispatch, echo.PutVoid()), S_OK);
}

TEST_F(ServerTest, UnknownOrUnsafeRegistrationsAreRefused)
{
    // Starts non-null, so the null found below shows that a failed creation clears the caller's
    // pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateInstanceByProgId("VtTest.Missing.1", IID_IDispatch, &object), CO_E_CLASSSTRING);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CreateInstanceByProgId("Software\\Classes", IID_IDispatch, &object), CO_E_CLASSSTRING);

    // A relative module path would load whatever the working folder holds.
    const CLSID other = Guid("{11111111-2222-3333-4444-555555555555}");
    const std::string key = "Software\\Classes\\CLSID\\" + GuidToString(other) + "\\InprocServer32";
    vt::reg::SetString(Hive::LocalMachine, key, "", "libvt_test_com_server.so");
    // A relative path counts as no registration at all, while an absolute path with no file behind
    // it is reported as a module not found.
    EXPECT_EQ(CoCreateInstance(other, nullptr, IID_IDispatch, &object), REGDB_E_CLASSNOTREG);
    vt::reg::SetString(Hive::LocalMachine, key, "", "/nonexistent/libnothing.so");
    EXPECT_EQ(CoCreateInstance(other, nullptr, IID_IDispatch, &object), CO_E_DLLNOTFOUND);
    // A module that does not serve the class says so.
    vt::reg::SetString(Hive::LocalMachine, key, "", EchoModule().string());
    // Here the module does load, but it does not know the class id it was registered under.
    EXPECT_EQ(CoCreateInstance(other, nullptr, IID_IDispatch, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(RegisterServer("relative.so"), E_INVALIDARG);
}

TEST_F(ServerTest, AModulePathThatCannotBeResolvedLoadsNothing)
{
    const auto folder = vt::test::MakeTempDir("loop");
    // Each link points at the other, so following either of them never reaches a file.
    std::filesystem::create_symlink(folder / "a", folder / "b");
    std::filesystem::create_symlink(folder / "b", folder / "a");
    const CLSID other = Guid("{11111111-2222-3333-4444-555555555557}");
    const std::string key = "Software\\Classes\\CLSID\\" + GuidToString(other) + "\\InprocServer32";
    // Three paths that fail to resolve: the loop itself, a file below the loop, and a name of 303
    // characters, longer than the usual limit of 255.
    const std::string unresolvable[] = {
        (folder / "a").string(),
        (folder / "a" / "libecho.so").string(),
        (folder / (std::string(300, 'x') + ".so")).string(),
    };
    for (const auto& path : unresolvable) {
        vt::reg::SetString(Hive::LocalMachine, key, "", path);
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoGetClassObject(other, IID_IClassFactory, &object), CO_E_DLLNOTFOUND) << path;
        EXPECT_EQ(object, nullptr);
        // Registering reports the same code as loading does.
        EXPECT_EQ(RegisterServer(path), CO_E_DLLNOTFOUND) << path;
    }
}

TEST_F(ServerTest, ThePerUserHiveIsAskedFirst)
{
    const CLSID other = Guid("{11111111-2222-3333-4444-555555555556}");
    vt::reg::SetString(Hive::CurrentUser, "Software\\Classes\\VtTest.Echo.1\\CLSID", "", GuidToString(other));
    CLSID found;
    // The name is also in the machine hive, from the fixture, yet the user's entry wins. The
    // lower-case spelling shows that case is ignored.
    EXPECT_EQ(CLSIDFromProgID("vttest.echo.1", &found), S_OK);
    EXPECT_EQ(found, other);
    // Removing the user's entry uncovers the machine's again.
    vt::reg::DeleteKey(Hive::CurrentUser, "Software\\Classes\\VtTest.Echo.1");
    EXPECT_EQ(CLSIDFromProgID("VtTest.Echo.1", &found), S_OK);
    EXPECT_EQ(found, kEchoClsid);
}

TEST_F(ServerTest, UnregistrationRemovesTheClass)
{
    ASSERT_EQ(UnregisterServer(EchoModule()), S_OK);
    CLSID found;
    EXPECT_EQ(CLSIDFromProgID("VtTest.Echo.1", &found), CO_E_CLASSSTRING);
    EXPECT_FALSE(vt::reg::KeyExists(Hive::LocalMachine, "Software\\Classes\\CLSID\\" + GuidToString(kEchoClsid)));
}

TEST_F(ServerTest, EventsReachEverySinkInConnectionOrder)
{
    ComPtr<IDispatch> echo;
    ASSERT_EQ(CreateInstanceByProgId("VtTest.Echo.1", IID_IDispatch, echo.PutVoid()), S_OK);
    auto container = echo.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    // The object has this interface but fires no events through it, so there is no point to
    // connect to.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.Put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kEchoEvents, point.Put()), S_OK);
    IID iid;
    point->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, kEchoEvents);

    std::vector<std::string> log;
    RecordingSink a("a", log), b("b", log);
    NotADispatch plain;
    std::uint32_t ca = 0, cb = 0, cc = 0;
    ASSERT_EQ(point->Advise(&a, &ca), S_OK);
    ASSERT_EQ(point->Advise(&b, &cb), S_OK);
    EXPECT_EQ(point->Advise(&plain, &cc), CONNECT_E_CANNOTCONNECT);
    EXPECT_NE(ca, cb);
    // The point took a reference of its own on connecting.
    EXPECT_GT(a.refs, 1u);

    Invoke(echo.Get(), 4, DISPATCH_METHOD, {Variant::I4(5)});
    // An entry is the sink's name, the event number and the arguments. The second sink was reached
    // although the first returned a failure.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1,5,tick", "b:1,5,tick"}));

    ASSERT_EQ(point->Unadvise(ca), S_OK);
    // A cookie works once. The refused second call also leaves the count alone, which is back at
    // 1.
    EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(a.refs, 1u);
    log.clear();
    Invoke(echo.Get(), 4, DISPATCH_METHOD, {Variant::I4(6)});
    EXPECT_EQ(log, (std::vector<std::string>{"b:1,6,tick"}));
    // The point was declared before the sinks and so outlives them; it must let go of b while b
    // still exists.
    point->Unadvise(cb);
}

TEST(ThreadPoster, BelongsToTheThreadThatSetIt)
{
    std::deque<Task> queue;
    // This poster only stores tasks, so the test decides when they run.
    SetThreadPoster([&](Task t) { queue.push_back(std::move(t)); });
    Poster mine = CurrentThreadPoster();
    bool otherHasOne = true;
    std::thread([&] { otherHasOne = static_cast<bool>(CurrentThreadPoster()); }).join();
    EXPECT_FALSE(otherHasOne);
    int ran = 0;
    // A poster taken on its own thread can be called from another one. The call only queues the
    // task, and joining first makes the reads of the counter and the queue below free of races.
    std::thread([&] { mine([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 0);
    ASSERT_EQ(queue.size(), 1u);
    queue.front()();
    EXPECT_EQ(ran, 1);
    // The poster refers to the local queue, so it must not stay set once the test returns.
    SetThreadPoster({});
    EXPECT_FALSE(CurrentThreadPoster());
}
