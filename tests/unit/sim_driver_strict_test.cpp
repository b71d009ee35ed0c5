// The simulated driver and COM refuse what the real ones refuse: oversized or inconsistent writes, install types
// it does not know, items of no type or no room, clock times no calendar holds, value types other than a parameter's own, and COM calls out of order or with other flags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/nvm_types.h"
#include "platform/wmi.h"
#include "tests/unit/sim_test_util.h"

using namespace platform::wmi;

namespace {

// Sends good and bad input to the simulated driver and the simulated COM layer, and checks the
// error that comes back as well as the state left behind. The driver tests go through driver_call
// to function a0.f0 of a machine that SetUp builds, then read the effect from nvm() or
// live_adapter(). The COM tests follow the tool's order: initialise, set security, connect, then
// call a method on the services. COM state belongs to the process and not to the fixture, so a
// test that leaves some behind would change the next one unless TearDown clears it.
constexpr hresult CO_E_NOTINITIALIZED = static_cast<hresult>(0x800401F0u);
constexpr hresult WBEM_E_ACCESS_DENIED = static_cast<hresult>(0x80041003u);
// Windows numbers the impersonation levels upwards, with impersonate one above this one. At
// identify a server can learn who the caller is but cannot act as the caller, which is why the
// last connection of the COM order test is still refused.
constexpr uint32_t RPC_C_IMP_LEVEL_IDENTIFY = 2;

class SimDriverStrict : public SimMachineTest {
protected:
    void SetUp() override {
        builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
        // The room of 0x20000 bytes is twice the largest piece the driver takes, so a write of
        // 65537 bytes can only be refused for its size and not for want of room. The item starts
        // without data.
        builder.add_nvm_item("a0", NVM_TYPE_SYSTEMCFG, 0, 0, 0, {}, 0x20000);
        start();
    }
    // An ASSERT that fails returns from the test body at once and can leave initialisations open,
    // so they are closed one by one here before the process state is reset. Without this the next
    // test would not start from a process that has no COM.
    void TearDown() override {
        while (sim::process_state().com_init_count > 0) co_uninitialize();
        sim::reset_process_state();
    }
    // The stated length and the real buffer size are separate arguments so that a test can make
    // them disagree. Index 0 is the one item that SetUp adds.
    DriverAnswer modify(uint32_t length, size_t buffer) {
        return driver_call("a0.f0", "HLVN_NVRAMAccess", "Modify", {{"dir_index", 0}, {"offset", 0}, {"length", length}},
                           {{"buffer", std::vector<uint8_t>(buffer, 0x5A)}});
    }
    // A connection as the tool makes it, up to the services of `ns`.
    hresult connect(const char* clsid, const std::u16string& ns, uint32_t flags, std::unique_ptr<Services>& out) {
        // The locator is released when this method returns, so the services handed out have to
        // work without it.
        std::unique_ptr<Locator> locator;
        const hresult created = co_create_instance(clsid, CLSCTX_INPROC_SERVER, IID_IWbemLocator, locator);
        // Both steps report through the same return value, so a caller sees a failed creation and
        // a refused connection alike.
        if (!succeeded(created)) return created;
        return locator->connect_server(ns, flags, out);
    }
    // A method call without in-parameters on the adapter's function.
    hresult last_error_call(Services& services) {
        // The call addresses one instance by name, so the path is built from the adapter name of
        // the machine's first function. Each char is widened on its own, which is right for ASCII
        // names.
        const std::string name = sim::current_machine().functions[0].adapter_name();
        std::unique_ptr<ClassObject> out;
        return services.exec_method(u"HLVN_NVRAMAccess.InstanceName=\"" + std::u16string(name.begin(), name.end()) +
                                        u"\"",
                                    u"GetNvmLastError", nullptr, out);
    }
};

TEST_F(SimDriverStrict, ModifyTakesPiecesOfAtMost64KiBWhoseLengthIsTheBuffers) {
    // 65536 is the last size that passes and 65537 the first that does not, although its buffer
    // agrees with it. The mismatch is tried in both directions, and the last row shows that a
    // length of 0 is refused even when the buffer is empty too.
    const struct {
        uint32_t length;
        size_t buffer;
        bool ok;
    } cases[] = {{65536, 65536, true}, {65537, 65537, false}, {10, 12, false}, {12, 10, false}, {0, 0, false}};
    for (const auto& c : cases) {
        const DriverAnswer a = modify(c.length, c.buffer);
        EXPECT_EQ(a.ok, c.ok) << c.length << " of " << c.buffer;
        if (!c.ok) {
            EXPECT_EQ(a.error, sim::DRIVER_ERROR_INVALID_PARAMETER);
        }
    }
    EXPECT_EQ(nvm().entries()[0].data_length, 65536u);  // only the good piece was written
}

TEST_F(SimDriverStrict, InstallTypesOtherThanTheNormalInstallAreRefused) {
    // The normal install is type 0, which the end of the test uses; each value here has to be
    // stopped before the firmware runs anything.
    for (uint32_t type : {1u, 3u, 0xFFu}) {
        const DriverAnswer a = driver_call("a0.f0", "HLVN_NVRAMAccess", "InstallUpdate", {{"install_type", type}});
        EXPECT_FALSE(a.ok) << type;
        EXPECT_EQ(a.error, sim::DRIVER_ERROR_INVALID_PARAMETER) << type;
    }
    // An install with nothing staged gives 1, as the call below shows. A result that is still 0
    // therefore means that none of the refused calls started one.
    EXPECT_EQ(live_adapter().firmware.install.result, 0u);
    // The normal install reaches the firmware (nothing is staged: result 1).
    EXPECT_EQ(driver_call("a0.f0", "HLVN_NVRAMAccess", "InstallUpdate", {{"install_type", 0}}).number("result"), 1u);
}

TEST_F(SimDriverStrict, CreateAndTheClockRefuseWhatNoItemOrDateHolds) {
    // Each refused row breaks one thing: the unused type, a room of 0, or a type one past the last
    // named. The last named type itself passes, which pins the upper bound from both sides.
    const struct {
        uint32_t type, room;
        bool ok;
    } creates[] = {{NVM_TYPE_PCICFG, 16, true}, {NVM_TYPE_UNUSED, 16, false}, {NVM_TYPE_PCICFG, 0, false},
                   {NVM_TYPE_LAST_NAMED, 16, true}, {NVM_TYPE_LAST_NAMED + 1, 16, false}};
    // The calls all use ordinal 0 and ext 0. The two good rows have different types, so they make
    // two separate items and neither stands in the way of the other.
    for (const auto& c : creates) {
        const DriverAnswer a =
            driver_call("a0.f0", "HLVN_NVRAMAccess", "Create",
                        {{"dir_type", c.type}, {"dir_ordinal", 0}, {"dir_ext", 0}, {"dir_attr", 0}, {"dir_item_length", c.room}});
        EXPECT_EQ(a.ok, c.ok) << c.type << " room " << c.room;
        if (!c.ok) {
            EXPECT_EQ(a.error, sim::DRIVER_ERROR_INVALID_PARAMETER) << c.type << " room " << c.room;
        }
    }
    EXPECT_EQ(nvm().entries().size(), 3u);  // the item of the machine and the two good ones

    // Each refused row has a single field out of range. 29 February passes in 2028 and fails in
    // 2027, so the day is checked against the month and the leap year. Second 60 passes, as a leap
    // second needs it, and 61 does not.
    const struct {
        uint32_t year, month, day, hour, minute, second;
        bool ok;
    } times[] = {{2027, 1, 2, 3, 4, 5, true},   {2028, 2, 29, 23, 59, 60, true}, {1900, 1, 1, 0, 0, 0, false},
                 {2027, 13, 1, 0, 0, 0, false}, {2027, 0, 1, 0, 0, 0, false},    {2027, 1, 0, 0, 0, 0, false},
                 {2027, 2, 29, 0, 0, 0, false}, {2027, 4, 31, 0, 0, 0, false},   {2027, 1, 1, 99, 0, 0, false},
                 {2027, 1, 1, 0, 60, 0, false}, {2027, 1, 1, 0, 0, 61, false}};
    for (const auto& t : times) {
        const DriverAnswer a = driver_call("a0.f0", "HLVN_FWTime", "SetFwTime",
                                           {{"time_zone", 0}, {"year", t.year}, {"month", t.month}, {"day", t.day},
                                            {"hour", t.hour}, {"minute", t.minute}, {"second", t.second},
                                            {"millisecond", 0}});
        EXPECT_EQ(a.ok, t.ok) << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
        if (!t.ok) {
            EXPECT_EQ(a.error, sim::DRIVER_ERROR_INVALID_PARAMETER);
        }
    }
    // A refused time leaves the clock as the last good one set it.
    const sim::FirmwareTime& clock = live_adapter().firmware.time;
    // The good times are the first two rows, so the clock must still show the second of them after
    // the nine refusals. Year and day are both checked because the refused 2027-02-29 has the same
    // day.
    EXPECT_EQ(clock.year, 2028u);
    EXPECT_EQ(clock.day, 29u);
}

TEST_F(SimDriverStrict, PutsTakeOnlyTheParametersOwnValueType) {
    // WMI passes 16 and 32 bit integers in signed variant types, so VT_UI2 and VT_UI4 are refused
    // where VT_I2 or VT_I4 is taken. A narrower type is not widened either: opcode takes VT_UI1
    // alone, and length refuses it. The dummy parameter accepts both signed types.
    const struct {
        const char* klass;
        const char* method;
        const char16_t* param;
        uint16_t vt;
        bool accepted;
    } cases[] = {
        {"HLVN_LivePatch", "LivePatch", u"opcode", VT_UI1, true},   {"HLVN_LivePatch", "LivePatch", u"opcode", VT_I2, false},
        {"HLVN_LivePatch", "LivePatch", u"opcode", VT_I4, false},   {"HLVN_NVRAMAccess", "FlushNvm", u"dummy", VT_UI2, false},
        {"HLVN_NVRAMAccess", "FlushNvm", u"dummy", VT_I2, true},    {"HLVN_NVRAMAccess", "FlushNvm", u"dummy", VT_I4, true},
        {"HLVN_NVRAMAccess", "Read", u"length", VT_I4, true},       {"HLVN_NVRAMAccess", "Read", u"length", VT_UI4, false},
        {"HLVN_NVRAMAccess", "Read", u"length", VT_UI1, false},
    };
    for (const auto& c : cases) {
        const sim::CimMethod* m = sim::find_wmi_method(*sim::find_wmi_class(c.klass), c.method);
        // The in-parameters object is made straight from the method's description, so this test
        // needs neither a COM initialisation nor a connection.
        sim::SimObject in(sim::SimObject::IN_PARAMS, c.klass, c.method, m->in);
        // The value 1 fits every type in the table, so only the variant type can decide the
        // outcome.
        EXPECT_EQ(in.put(c.param, Variant::of(c.vt, 1)) == S_OK, c.accepted) << c.method << " vt " << c.vt;
    }
}

TEST_F(SimDriverStrict, ComCallsInOrderWithTheirFlags) {
    // The locator is only passed to creations that must fail, so it stays empty. The services are
    // filled again by each successful connect, and the last ones have to be released before
    // co_uninitialize.
    std::unique_ptr<Services> services;
    std::unique_ptr<Locator> locator;
    // Nothing before CoInitializeEx.
    EXPECT_EQ(co_create_instance(CLSID_WbemAdministrativeLocator, CLSCTX_INPROC_SERVER, IID_IWbemLocator, locator),
              CO_E_NOTINITIALIZED);
    // These are the arguments that succeed elsewhere in the file, so the missing initialisation is
    // the only reason for the refusal.
    EXPECT_EQ(co_initialize_security(-1, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(co_initialize_ex(COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(co_initialize_ex(0x2), RPC_E_CHANGED_MODE);  // another apartment on the same thread
    EXPECT_EQ(co_create_instance(CLSID_WbemAdministrativeLocator, 0x4, IID_IWbemLocator, locator),
              REGDB_E_CLASSNOTREG);  // a local server: the locators are in-process only

    // Without security that lets WMI impersonate, the driver's namespace refuses its calls.
    ASSERT_EQ(connect(CLSID_WbemAdministrativeLocator, u"root\\wmi", WBEM_FLAG_CONNECT_USE_MAX_WAIT, services), S_OK);
    // The connection itself succeeds; the check for impersonation comes with the method call. A
    // test that only connects would not notice missing security.
    EXPECT_EQ(last_error_call(*services), WBEM_E_ACCESS_DENIED);
    // Only 0 and WBEM_FLAG_CONNECT_USE_MAX_WAIT are accepted as flags in this test; another value
    // already fails in connect_server.
    EXPECT_EQ(connect(CLSID_WbemAdministrativeLocator, u"root\\wmi", 0x40, services), WBEM_E_INVALID_PARAMETER);
    // The administrative locator serves the driver's namespace only.
    EXPECT_EQ(connect(CLSID_WbemAdministrativeLocator, u"ROOT\\CIMV2", 0, services), WBEM_E_INVALID_NAMESPACE);
    // The plain locator opens the namespace that the administrative one has just refused, so the
    // refusal depends on the locator and not on the name.
    ASSERT_EQ(connect(CLSID_WbemLocator, u"ROOT\\CIMV2", 0, services), S_OK);
    // Only the authentication service, 99, differs from the blanket that succeeds below, and the
    // expected value is E_INVALIDARG.
    EXPECT_EQ(co_set_proxy_blanket(*services, 99, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE),
              static_cast<hresult>(0x80070057u));

    // A blanket that impersonates opens the namespace; so does the process's security.
    ASSERT_EQ(connect(CLSID_WbemLocator, u"root\\wmi", 0, services), S_OK);
    // No process security has been set at this point, as the one earlier attempt was refused. The
    // blanket on this proxy alone makes the next call pass.
    ASSERT_EQ(co_set_proxy_blanket(*services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE),
              S_OK);
    EXPECT_EQ(last_error_call(*services), S_OK);
    // A count of 0 promises a list that is not passed, while -1 leaves the choice of services to
    // COM. The refused call does not count as the process's one setting of security, since the
    // next call still returns S_OK.
    EXPECT_EQ(co_initialize_security(0, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE),
              static_cast<hresult>(0x80070057u));  // a list of authentication services that is not there
    ASSERT_EQ(co_initialize_security(-1, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IDENTIFY, EOAC_NONE), S_OK);
    // A blanket belongs to the proxy it was set on. The new connection has none and falls back on
    // the process's security, which is at identify level.
    ASSERT_EQ(connect(CLSID_WbemAdministrativeLocator, u"root\\wmi", WBEM_FLAG_CONNECT_USE_MAX_WAIT, services), S_OK);
    EXPECT_EQ(last_error_call(*services), WBEM_E_ACCESS_DENIED);  // identify only
    services.reset();
    co_uninitialize();
    // Two initialisations were tried but one co_uninitialize is enough: the attempt that returned
    // RPC_E_CHANGED_MODE added nothing to the count.
    EXPECT_EQ(sim::process_state().com_init_count, 0);
}

// Objects serve while the initialisation they were made in lasts (a nested pair of calls does not end it); a call
// on one, or its release, after the thread's last CoUninitialize ends the process with a report.
TEST_F(SimDriverStrict, ObjectsServeOnlyWhileTheirComInitialisationLasts) {
    enum Touch { METHOD_CALL, PROPERTY_GET, BLANKET, RELEASE_SERVICES, RELEASE_OBJECT, RELEASE_IN_A_LATER_ONE };
    // Runs inside EXPECT_DEATH, in a child process, so its COM state and its exit do not reach the
    // test itself. An early return means the preparation failed; the statement then ends without
    // dying and the death test fails.
    const auto connect_and_touch = [this](Touch touch) {
        if (!succeeded(co_initialize_ex(COINIT_MULTITHREADED))) return;
        co_initialize_security(-1, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE);
        std::unique_ptr<Services> services;
        std::unique_ptr<ClassObject> object;
        if (!succeeded(connect(CLSID_WbemAdministrativeLocator, u"root\\wmi", WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                               services)) ||
            !succeeded(services->get_object(u"HLVN_NVRAMAccess", object)))
            return;
        // The nested pair takes the count from 1 to 2 and back to 1. The call after it must still
        // succeed, which shows that the objects live until the count reaches 0 and not until the
        // first co_uninitialize.
        co_initialize_ex(COINIT_MULTITHREADED);
        co_uninitialize();
        if (last_error_call(*services) != S_OK) return;
        // This takes the count from 1 to 0, and from here on each use of either object has to end
        // the process.
        co_uninitialize();
        Variant value;
        switch (touch) {
            case METHOD_CALL: last_error_call(*services); break;
            case PROPERTY_GET: object->get(u"__CLASS", value); break;
            case BLANKET:
                co_set_proxy_blanket(*services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, RPC_C_AUTHN_LEVEL_CALL,
                                     RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE);
                break;
            case RELEASE_SERVICES: services.reset(); break;
            case RELEASE_OBJECT: object.reset(); break;
            case RELEASE_IN_A_LATER_ONE:
                // A new initialisation does not bring back objects made in an earlier one, so
                // releasing one is reported even though COM is running again.
                co_initialize_ex(COINIT_MULTITHREADED);
                object.reset();
                break;
        }
        // std::exit does not destroy local variables. A plain return would release both objects
        // here and print a Release report, so the release cases could pass although the touch
        // itself went unnoticed.
        std::exit(0);  // not refused
    };
    const struct {
        Touch touch;
        const char* report;
    } cases[] = {{METHOD_CALL, "IWbemServices::ExecMethod"},   {PROPERTY_GET, "IWbemClassObject::Get"},
                 {BLANKET, "CoSetProxyBlanket"},                {RELEASE_SERVICES, "Release"},
                 {RELEASE_OBJECT, "Release"},                   {RELEASE_IN_A_LATER_ONE, "Release"}};
    // The pattern is matched against what the child writes to stderr, so each case must die with
    // the report of its own call and not just die.
    for (const auto& c : cases)
        EXPECT_DEATH(connect_and_touch(c.touch),
                     std::string("simulated COM: ") + c.report + " on an object after the last CoUninitialize")
            << c.report;

    // Released in time, nothing is reported.
    ASSERT_EQ(co_initialize_ex(COINIT_MULTITHREADED), S_OK);
    // The cases above ran in child processes, so this process has had no security set yet and the
    // call can succeed.
    ASSERT_EQ(co_initialize_security(-1, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, EOAC_NONE), S_OK);
    std::unique_ptr<Services> services;
    ASSERT_EQ(connect(CLSID_WbemAdministrativeLocator, u"root\\wmi", WBEM_FLAG_CONNECT_USE_MAX_WAIT, services), S_OK);
    EXPECT_EQ(last_error_call(*services), S_OK);
    services.reset();
    co_uninitialize();
    // The count also covers the locator that connect() made and released by itself.
    EXPECT_EQ(sim::process_state().live_objects, 0);
}

}  // namespace
