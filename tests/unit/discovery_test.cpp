// Adapter discovery on simulated machines: the device records it fills, the adapters it tells apart, and the
// failures that end it or skip one function.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/board_table.h"
#include "tests/support/sim_fixture.h"

namespace {

sim::AdapterSetup setup_with(uint16_t device_id, std::vector<uint8_t> mac) {
    sim::AdapterSetup setup;
    setup.device_id = device_id;
    setup.mac = std::move(mac);
    return setup;
}

class Discovery : public SimFixture {};

TEST_F(Discovery, NoNetworkDevicesSucceedsWithNoRecords) {
    EXPECT_EQ(discover(), 0);
    EXPECT_EQ(g_device_count, 0);
    EXPECT_EQ(adapter_table.count, 0);
}

TEST_F(Discovery, OneAdapterWithTwoFunctionsFillsEveryField) {
    sim::AdapterSetup setup;
    setup.vendor_id = 0x1F3A;
    setup.device_id = BOARD_DEVICE_GEN8;
    setup.subsys_vendor_id = 0x1A2B;
    setup.subsys_device_id = 0x8002;
    setup.revision = 0x81;
    setup.mac = {0x00, 0x0a, 0xf7, 0x11, 0x22, 0x30};
    setup.bus = 0x3b;
    setup.chip_number = 0x5810;
    setup.chip_revision = 0x02;
    setup.chip_metal = 0x03;
    builder.add_adapter_with_functions(setup, 2);
    builder.machine().functions[1].ndis.media_connect_status = 1;  // link down
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 2);

    const device_record& r = g_device_records[0];
    EXPECT_EQ(r.vendor_id, 0x1F3A);
    EXPECT_EQ(r.device_id, BOARD_DEVICE_GEN8);
    EXPECT_EQ(r.subsys_vendor_id, 0x1A2B);
    EXPECT_EQ(r.subsys_device_id, 0x8002);
    EXPECT_EQ(r.revision, static_cast<int8_t>(0x81));
    EXPECT_EQ(r.domain, 0u);
    EXPECT_EQ(r.bus, 0x3bu);
    EXPECT_EQ(r.device, 0u);
    EXPECT_EQ(r.function, 0u);
    EXPECT_EQ(g_device_records[1].function, 1u);
    EXPECT_EQ(r.bus_type, BUS_TYPE_PCI);
    EXPECT_EQ(r.chip_id, 0x58100203u);
    EXPECT_EQ(r.driver_opened, 1u);
    EXPECT_EQ(r.driver_reopened, 1u);
    EXPECT_STREQ(r.driver_image, "qrelnd.sys");
    EXPECT_STREQ(r.driver_version, "1.8.214.0");
    EXPECT_STREQ(r.current_mac, "00-0a-f7-11-22-30");
    EXPECT_STREQ(g_device_records[1].current_mac, "00-0a-f7-11-22-31");
    EXPECT_STREQ(r.permanent_mac, "00-0a-f7-11-22-30");
    EXPECT_STREQ(r.adapter_name, "Halvorin QR801-2 2x100G Ethernet Adapter");
    EXPECT_STREQ(g_device_records[1].adapter_name, "Halvorin QR801-2 2x100G Ethernet Adapter #2");
    EXPECT_STREQ(r.service_name, "qrelnd");
    EXPECT_EQ(r.net_cfg_id[0], '{');
    EXPECT_EQ(r.link_up, 1u);
    EXPECT_EQ(r.link_speed, 25000);
    EXPECT_EQ(g_device_records[1].link_up, 0u);
    EXPECT_EQ(g_device_records[1].link_speed, 0);
    EXPECT_EQ(r.duplex, 2u);
    EXPECT_EQ(r.medium, 1u);
    EXPECT_EQ(r.flow_control, 3u);
    EXPECT_EQ(r.pcie_link_width, 8u);
    EXPECT_EQ(r.pcie_link_speed, 3u);
    EXPECT_EQ(r.max_frame_size, 1514u);
    // Option 1 holds 0a 00 00 00 30 22 11 f7; the key keeps 15 of its 16 digits.
    EXPECT_STREQ(r.adapter_key, "0a000000302211f");
    ASSERT_EQ(adapter_table.count, 1);
    EXPECT_EQ(adapter_table.rows[0].function_count, 2);
    EXPECT_EQ(state().com_init_count, 0);
    EXPECT_EQ(state().live_objects, 0);
}

TEST_F(Discovery, KeysDifferingOnlyInTheSixteenthDigitAreOneAdapter) {
    builder.add_adapter_with_functions(setup_with(BOARD_DEVICE_GEN5, {0x00, 0x0a, 0xf0, 0x10, 0x22, 0x30}), 1);
    // The sixteenth digit of the key is the low half of the third MAC byte.
    builder.add_adapter_with_functions(setup_with(BOARD_DEVICE_GEN5, {0x00, 0x0a, 0xf7, 0x10, 0x22, 0x30}), 1);
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 2);
    ASSERT_EQ(adapter_table.count, 1);
    EXPECT_EQ(adapter_table.rows[0].function_count, 2);
}

TEST_F(Discovery, KeysABAGiveTwoRowsInOrder) {
    const std::string a = builder.add_adapter(setup_with(BOARD_DEVICE_GEN4, {0, 0x0a, 0xf7, 1, 1, 0})).id;
    const std::string b = builder.add_adapter(setup_with(BOARD_DEVICE_GEN6, {0, 0x0a, 0xf7, 2, 2, 0})).id;
    builder.add_function(a);
    builder.add_function(b);
    builder.add_function(a);
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(adapter_table.count, 2);
    EXPECT_STREQ(adapter_table.rows[0].key, g_device_records[0].adapter_key);
    EXPECT_EQ(adapter_table.rows[0].function_count, 2);
    EXPECT_STREQ(adapter_table.rows[1].key, g_device_records[1].adapter_key);
    EXPECT_EQ(adapter_table.rows[1].function_count, 1);
}

// One function, changed by `edit`, is kept or not; the log names the reason where the function logs one.
struct AcceptCase {
    const char* name;
    std::function<void(sim::MachineBuilder&, sim::Function&)> edit;
    int32_t status;  // of qrel_nvm_get_nic_info; 0 keeps the function
    const char* log_part;
};

void PrintTo(const AcceptCase& c, std::ostream* out) { *out << c.name; }

class DiscoveryAcceptance : public SimFixture, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(DiscoveryAcceptance, KeepsOrRejectsTheFunction) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
    GetParam().edit(builder, builder.machine().functions[0]);
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(g_device_count, GetParam().status == 0 ? 1 : 0);
    start();
    platform::Guid net;
    ASSERT_TRUE(platform::parse_guid(platform::GUID_DEVCLASS_NET_TEXT, net));
    std::unique_ptr<platform::DeviceInfoList> set = platform::setup_get_class_devs(net, platform::DIGCF_PRESENT);
    platform::DeviceInfoData data;
    ASSERT_TRUE(set->enum_device_info(0, data));
    device_record record{};
    EXPECT_EQ(qrel_nvm_get_nic_info(*set, data, record), GetParam().status);
    if (GetParam().log_part[0] != '\0') {
        EXPECT_NE(log_text().find(GetParam().log_part), std::string::npos) << log_text();
    }
}

using B = sim::MachineBuilder;
using F = sim::Function;
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryAcceptance,
    ::testing::Values(
        AcceptCase{"served_by_the_driver", [](B&, F&) {}, 0, ""},
        AcceptCase{"lower_case_enumerator",
                   [](B&, F& f) { f.instance_id = "pci" + f.instance_id.substr(3); }, 0, ""},
        AcceptCase{"usb_enumerator", [](B&, F& f) { f.instance_id = "USB" + f.instance_id.substr(3); }, 17, ""},
        AcceptCase{"malformed_instance_id", [](B&, F& f) { f.instance_id = "PCI\\VEN_1F3A&DEV_1661"; }, 17, ""},
        AcceptCase{"another_driver",
                   [](B& b, F&) { b.set_service_image_path("qrelnd", "\\SystemRoot\\System32\\drivers\\other.sys"); },
                   17, ""},
        AcceptCase{"driver_image_in_upper_case",
                   [](B& b, F&) { b.set_service_image_path("qrelnd", "\\SystemRoot\\System32\\drivers\\QRELND.SYS"); },
                   17, ""},
        AcceptCase{"image_path_without_folder", [](B& b, F&) { b.set_service_image_path("qrelnd", "qrelnd.sys"); }, 0,
                   ""},
        AcceptCase{"virtual_characteristics", [](B& b, F& f) { b.set_class_value(f, "Characteristics", 4, 0x1); }, 0,
                   ""},
        AcceptCase{"neither_physical_nor_virtual",
                   [](B& b, F& f) { b.set_class_value(f, "Characteristics", 4, 0x2); }, 36,
                   "qrel_nvm_get_nic_info: adapter characteristics(0x00000002) Halvorin"},
        AcceptCase{"no_characteristics", [](B& b, F& f) { b.remove_class_value(f, "Characteristics"); }, 35,
                   "qrel_nvm_get_nic_info: RegQueryValueEx() 'Characteristics' failed(2),Halvorin"},
        AcceptCase{"no_description", [](B&, F& f) { f.properties.erase("DEVICEDESC"); }, 33,
                   "qrel_nvm_get_nic_info: SetupDiGetDeviceRegistryProperty() SPDRP_DEVICEDESC failed(0x0000000D)\n"},
        AcceptCase{"empty_friendly_name", [](B&, F& f) { f.properties["FRIENDLYNAME"] = ""; }, 0, ""},
        AcceptCase{"driver_not_loaded", [](B&, F& f) { f.driver_loaded = false; }, 29,
                   "qrel_nvm_read_driver_gen_info: CreateFile failed(2), driver not loaded({"},
        AcceptCase{"second_open_fails",
                   [](B& b, F& f) { b.add_fault("ndis.open", "", f.id).skip = 1; }, 0,
                   "qrel_nvm_issue_ioctl: qrel_nvm_issue_ioctl() failed 1\n"},
        AcceptCase{"no_adapter_key",
                   [](B& b, F& f) { b.machine().adapters[0].options.clear(); }, 39,
                   "dev: \"Halvorin QR801-2 2x100G Ethernet Adapter\" method: GetNvmOpt error: 65535\n"},
        AcceptCase{"chip_revision_unreadable",
                   [](B& b, F& f) { b.machine().adapters[0].registers.erase(0x26004C); }, 0,
                   "qrel_nvm_get_chip_info: Reading Chip Revision info failed\n"},
        AcceptCase{"frame_size_query_fails",
                   [](B& b, F& f) { b.add_fault("ndis.query", "0x00010106", f.id).error = 31; }, 0,
                   "qrel_nvm_issue_ioctl: qrel_nvm_issue_ioctl(): DeviceIoControl() failed(31)\r\n"},
        AcceptCase{"bus_type_from_guid",
                   [](B&, F& f) { f.properties.erase("LEGACYBUSTYPE"); }, 0, ""}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

TEST_F(Discovery, ChipRegisterFailureKeepsTheFunctionWithChipIdZero) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
    builder.add_fault("wmi.method", "HLVN_HwDeviceAccess.ReadReg32").times = 1;
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 1);
    EXPECT_EQ(g_device_records[0].chip_id, 0u);
    EXPECT_NE(log_text().find("qrel_nvm_get_chip_info: Reading Chip number info failed\n"), std::string::npos);
}

TEST_F(Discovery, BusTypeAndLocationFromTheBusTypeGuid) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 2);
    for (sim::Function& f : builder.machine().functions) f.properties.erase("LEGACYBUSTYPE");
    builder.machine().functions[1].properties["BUSTYPEGUID"] = "{9D7DEBBC-C85D-11D1-9EB4-006008C3A19A}";
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 2);
    EXPECT_EQ(g_device_records[0].bus_type, BUS_TYPE_PCI);
    EXPECT_EQ(g_device_records[0].bus, 0x3bu);
    EXPECT_EQ(g_device_records[1].bus_type, BUS_TYPE_NOT_PCI);
    EXPECT_EQ(g_device_records[1].bus, 0xFFFFFFFFu);
}

TEST_F(Discovery, LinkSpeedMap) {
    const std::vector<std::pair<uint32_t, uint16_t>> speeds = {
        {100000, 10},        {1000000, 100},      {10000000, 1000},    {25000000, 2500},  {100000000, 10000},
        {250000000, 25000},  {400000000, 40000},  {500000000, 50000},  {1000000000, 0},   {12345, 0}};
    const std::string a = builder.add_adapter().id;
    for (size_t i = 0; i < speeds.size(); ++i) builder.add_function(a).ndis.link_speed = speeds[i].first;
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, speeds.size());
    for (size_t i = 0; i < speeds.size(); ++i) EXPECT_EQ(g_device_records[i].link_speed, speeds[i].second) << i;
}

TEST_F(Discovery, ARejectedFunctionLeavesNothingToTheNext) {
    const std::string a = builder.add_adapter().id;
    builder.add_function(a);
    builder.add_function(a).driver_loaded = false;
    // The first function opens its driver, then fails on its adapter key.
    builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmOpt", a + ".f0");
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(g_device_count, 0);
    EXPECT_EQ(g_device_records[0].driver_opened, 0u);
    EXPECT_STREQ(g_device_records[0].adapter_name, "");
}

TEST_F(Discovery, SubkeySearchSkipsKeysWithoutTheIdAndStopsAtOneThatCannotBeOpened) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
    const sim::Function& f = builder.machine().functions[0];
    const std::string net_class = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
    // "Configuration" has no id and comes first; the driver version still reads.
    sim::Machine& m = builder.machine();
    size_t at = 0;
    while (m.registry[at].path != net_class) ++at;
    m.registry.insert(m.registry.begin() + static_cast<long>(at) + 1,
                      sim::RegKeyData{net_class + "\\Configuration", false, {}});
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 1);
    EXPECT_STREQ(g_device_records[0].driver_version, "1.8.214.0");

    // An unopenable key before the function's ends the search: no driver version, no flow control.
    builder.machine().find_key(net_class + "\\Configuration")->deny_open = true;
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 1);
    EXPECT_STREQ(g_device_records[0].driver_version, "");
    EXPECT_EQ(g_device_records[0].flow_control, 0u);
    (void)f;
}

TEST_F(Discovery, ClassValueLongerThanTheRoomIsRefused) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
    const sim::Function f = builder.machine().functions[0];
    builder.set_class_value(f, "DriverVersion", 1, std::string(40, '9'));  // 40 characters and no room for the NUL
    ASSERT_EQ(discover(), 0);
    EXPECT_STREQ(g_device_records[0].driver_version, "");
    char text[40];
    uint32_t type = 0, capacity = sizeof text;
    EXPECT_EQ(qrel_nvm_read_class_value(g_device_records[0].net_cfg_id, NET_CLASS_KEY_PATH, "DriverVersion", type,
                                        text, capacity),
              DISCOVERY_TEXT_TOO_LONG);
    capacity = sizeof text;
    EXPECT_EQ(qrel_nvm_read_class_value(g_device_records[0].net_cfg_id, NET_CLASS_KEY_PATH, "*FlowControl", type, text,
                                        capacity),
              0);
    EXPECT_EQ(capacity, 2u);
    EXPECT_STREQ(text, "3");
    capacity = sizeof text;
    EXPECT_EQ(qrel_nvm_read_class_value("{no-such-id}", NET_CLASS_KEY_PATH, "DriverVersion", type, text, capacity),
              DISCOVERY_REGISTRY_NOT_FOUND);
}

struct EnumFailure {
    const char* call;
    int32_t status;
    const char* log_line;
};

void PrintTo(const EnumFailure& c, std::ostream* out) { *out << c.call; }

class DiscoveryEnumeration : public SimFixture, public ::testing::WithParamInterface<EnumFailure> {};

TEST_P(DiscoveryEnumeration, FailureEndsWithItsStatus) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 1);
    builder.add_fault(GetParam().call).error = 126;
    EXPECT_EQ(discover(), GetParam().status);
    EXPECT_EQ(g_device_count, 0);
    EXPECT_NE(log_text().find(GetParam().log_line), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DiscoveryEnumeration,
    ::testing::Values(EnumFailure{"system.directory", 38, "GetSystemDirectory() failed with (126)\n"},
                      EnumFailure{"system.load_library", 1, "LoadLibraryEx() failed(126)\n"},
                      EnumFailure{"system.proc_address", 1, "GetProcAddress() SetupDiEnumDeviceInterfaces failed(126)\n"},
                      EnumFailure{"setupapi.class_devs", 1, "SetupDiGetClassDevs() failed(126)\n"}));

TEST_F(Discovery, EnumerationErrorKeepsTheRecordsGathered) {
    builder.add_adapter_with_functions(sim::AdapterSetup(), 3);
    builder.add_fault("setupapi.enum", "", "a0.f2").error = 13;
    EXPECT_EQ(discover(), 0);
    EXPECT_EQ(g_device_count, 2);
    EXPECT_NE(log_text().find("SetupDiEnumDeviceInfo() failed(13)\n"), std::string::npos);
}

TEST_F(Discovery, AcceptsAtMost255Functions) {
    const std::string a = builder.add_adapter().id;
    for (int i = 0; i < 257; ++i) builder.add_function(a);
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(g_device_count, 255);
    ASSERT_EQ(adapter_table.count, 1);
    EXPECT_EQ(adapter_table.rows[0].function_count, 255);
}

}  // namespace

namespace {

class DefaultMachine : public SimFixture {};

TEST_F(DefaultMachine, AnswersEverythingDiscoveryReads) {
    builder.machine() = sim::make_default_machine();
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 4);
    ASSERT_EQ(adapter_table.count, 2);
    EXPECT_EQ(adapter_table.rows[0].function_count, 2);
    EXPECT_EQ(adapter_table.rows[1].function_count, 2);
    uint32_t first = 0, last = 0;
    qrel_nvm_get_device_kind(g_device_records[0].adapter_name, first);
    qrel_nvm_get_device_kind(g_device_records[3].adapter_name, last);
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(last, 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(g_device_records[i].chip_id, 0u);
        EXPECT_STRNE(g_device_records[i].driver_version, "");
        EXPECT_EQ(g_device_records[i].driver_reopened, 1u);
    }
    EXPECT_EQ(log_text().find("ERROR"), std::string::npos) << log_text();
}

}  // namespace
