// Device selection on simulated adapters: lookups by name, MAC address and location, the address readers, the
// record accessors and the board table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "device/board_table.h"
#include "tests/support/sim_fixture.h"

namespace {

class Selection : public SimFixture {
protected:
    // Two adapters: gen 8 at 0000:3b:00.0/.1 and gen 5 at 0000:5e:00.0.
    void SetUp() override {
        SimFixture::SetUp();
        sim::AdapterSetup gen8;
        gen8.device_id = BOARD_DEVICE_GEN8;
        gen8.subsys_device_id = 0x8002;
        gen8.mac = {0x00, 0x0a, 0xf7, 0xab, 0xcd, 0x10};
        gen8.bus = 0x3b;
        builder.add_adapter_with_functions(gen8, 2);
        sim::AdapterSetup gen5;
        gen5.device_id = BOARD_DEVICE_GEN5;
        gen5.subsys_device_id = 0x7777;  // no row of its own
        gen5.description = "Halvorin QR501-2 2x25G Ethernet Adapter";
        gen5.mac = {0x00, 0x0a, 0xf7, 0xab, 0xcd, 0x20};
        gen5.bus = 0x5e;
        builder.add_adapter_with_functions(gen5, 1);
    }
    const char* gen8_name = "Halvorin QR801-2 2x100G Ethernet Adapter #2";
    const char* gen5_name = "Halvorin QR501-2 2x25G Ethernet Adapter";
};

TEST_F(Selection, FindsByNameMacAndLocation) {
    ASSERT_EQ(discover(), 0);
    ASSERT_EQ(g_device_count, 3);
    device_record r;
    EXPECT_EQ(qrel_nvm_find_device(gen8_name, SELECT_BY_NAME, r), 0);
    EXPECT_EQ(r.function, 1u);
    EXPECT_EQ(qrel_nvm_find_device("halvorin QR501-2 2x25G Ethernet Adapter", SELECT_BY_NAME, r), 17);
    EXPECT_EQ(qrel_nvm_find_device("00-0A-F7-AB-CD-20", SELECT_BY_MAC, r), 0);
    EXPECT_STREQ(r.adapter_name, gen5_name);
    EXPECT_EQ(qrel_nvm_find_device("00-0a-f7-ab-cd-11", SELECT_BY_MAC, r), 0);
    EXPECT_EQ(r.function, 1u);
    EXPECT_EQ(qrel_nvm_find_device("00:0a:f7:ab:cd:11", SELECT_BY_MAC, r), 17);  // the record's text has '-'
    EXPECT_EQ(qrel_nvm_find_device("00-0a-f7-ab-cd-99", SELECT_BY_MAC, r), 17);
    EXPECT_EQ(qrel_nvm_find_device(gen5_name, 7, r), 17);

    ASSERT_TRUE(qrel_nvm_parse_pci_address("0000:3b:00.1"));
    EXPECT_EQ(qrel_nvm_find_device("ignored", SELECT_BY_PCI_LOCATION, r), 0);
    EXPECT_STREQ(r.adapter_name, gen8_name);
    ASSERT_TRUE(qrel_nvm_parse_pci_address("0000:3b:00.2"));
    EXPECT_EQ(qrel_nvm_find_device("ignored", SELECT_BY_PCI_LOCATION, r), 17);
}

TEST_F(Selection, NoRecordsMeansEveryLookupFails) {
    builder = sim::MachineBuilder();
    ASSERT_EQ(discover(), 0);
    device_record r;
    for (uint8_t mode : {SELECT_BY_MAC, SELECT_BY_NAME, SELECT_BY_PCI_LOCATION})
        EXPECT_EQ(qrel_nvm_find_device("", mode, r), 17);
    uint16_t ids[4] = {1, 2, 3, 4};
    EXPECT_EQ(qrel_nvm_get_pci_ids(gen5_name, ids, nullptr, nullptr), 17);
    EXPECT_EQ(ids[0], 0xFFFF);
    EXPECT_EQ(ids[3], 0xFFFF);
    EXPECT_EQ(qrel_nvm_check_secure_mode(gen5_name), 13);
    EXPECT_EQ(qrel_nvm_get_adapter_name(gen5_name, SELECT_BY_NAME), nullptr);
}

TEST(PciAddress, ParsesFourHexNumbersKeepingPartialFields) {
    const struct {
        const char* text;
        bool ok;
        pci_location_selector expected;
    } cases[] = {
        {"0000:3b:00.1", true, {0, 0x3b, 0, 1}},
        {"1:FF:1f.7", true, {1, 0xff, 0x1f, 7}},
        {"3b:00.1", false, {0x3b, 0, 0x99, 0x99}},  // one ':' passes the count, the read stops at '.'
        {"3b.00.1", false, {0x99, 0x99, 0x99, 0x99}},
        {"0:0:0:0:0", false, {0x99, 0x99, 0x99, 0x99}},
    };
    for (const auto& c : cases) {
        pci_selector = {0x99, 0x99, 0x99, 0x99};
        EXPECT_EQ(qrel_nvm_parse_pci_address(c.text), c.ok) << c.text;
        EXPECT_EQ(pci_selector.domain, c.expected.domain) << c.text;
        EXPECT_EQ(pci_selector.bus, c.expected.bus) << c.text;
        EXPECT_EQ(pci_selector.device, c.expected.device) << c.text;
        EXPECT_EQ(pci_selector.function, c.expected.function) << c.text;
    }
}

TEST(MacAddress, SixGroupsAndFiveSeparators) {
    const std::map<std::string, bool> cases = {
        {"00:0a:f7:11:22:33", true},  {"00-0A-F7-11-22-33", true}, {"00:0a-f7:11-22:33", true},
        {"0:1:2:3:4:5", true},        {":::::", true},             {"00:0a:f7:11:22", false},
        {"00:0a:f7:11:22:33:", false}, {"", false},                 {"00:0a:g7:11:22:33", false},
        {"000af7112233", false},      {"00:0a:f7:11:22:33:44", false}};
    for (const auto& c : cases) EXPECT_EQ(is_mac_address(c.first.c_str()), c.second) << c.first;
}

TEST_F(Selection, AccessorsCopyFromTheRecord) {
    ASSERT_EQ(discover(), 0);
    char* name = qrel_nvm_get_adapter_name("00-0a-f7-ab-cd-20", SELECT_BY_MAC);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, gen5_name);
    std::free(name);

    uint16_t ids[4];
    int32_t revision = 0;
    char mac[13];
    ASSERT_EQ(qrel_nvm_get_pci_ids(gen5_name, ids, &revision, mac), 0);
    EXPECT_EQ(ids[0], 0x1F3A);
    EXPECT_EQ(ids[1], BOARD_DEVICE_GEN5);
    EXPECT_EQ(ids[2], 0x1F3A);
    EXPECT_EQ(ids[3], 0x7777);
    EXPECT_EQ(revision, 1);
    EXPECT_STREQ(mac, "000af7abcd20");

    nvm_option_request request;
    std::memset(&request, 0, sizeof request);
    ASSERT_EQ(qrel_nvm_fill_option_target(gen8_name, SELECT_BY_NAME, request), 0);
    EXPECT_EQ(request.instance_limit, 15);
    EXPECT_EQ(request.pci_bus, 0x3b);
    EXPECT_EQ(request.pci_function, 1);
    EXPECT_EQ(request.target_word, 0);
    EXPECT_EQ(qrel_nvm_fill_option_target("none", SELECT_BY_NAME, request), 17);
}

TEST_F(Selection, GenerationAndNames) {
    ASSERT_EQ(discover(), 0);
    uint32_t generation = 77;
    qrel_nvm_get_device_kind(gen8_name, generation);
    EXPECT_EQ(generation, 8u);
    qrel_nvm_get_device_kind("qrel_pci_dev 0000:5e:00.0", generation);
    EXPECT_EQ(generation, 5u);
    EXPECT_EQ(selection_mode, SELECT_BY_PCI_LOCATION);
    generation = 77;
    qrel_nvm_get_device_kind("qrel_pci_dev 5e:00.0", generation);
    EXPECT_EQ(generation, 77u);
    selection_mode = SELECT_BY_NAME;
    qrel_nvm_get_device_kind("no such adapter", generation);
    EXPECT_EQ(generation, 77u);

    char text[33];
    const uint16_t exact[4] = {0x1F3A, BOARD_DEVICE_GEN8, 0x1F3A, 0x8002};
    qrel_nvm_get_board_name(text, exact);
    EXPECT_STREQ(text, "QR801-2 2x100G OCP 2.0");
    qrel_nvm_get_chip_name(text, exact);
    EXPECT_STREQ(text, "HVC801A");
    const uint16_t fallback[4] = {0x1F3A, BOARD_DEVICE_GEN5, 0x1F3A, 0x7777};
    qrel_nvm_get_board_name(text, fallback);
    EXPECT_STREQ(text, "QR501-1 1x25G PCIe");
    const uint16_t unknown[4] = {0x1F3A, 0x0BAD, 0x1F3A, 0x0001};
    qrel_nvm_get_board_name(text, unknown);
    EXPECT_STREQ(text, "");
    qrel_nvm_get_chip_name(text, unknown);
    EXPECT_STREQ(text, "");
}

TEST_F(Selection, AdapterNameWithTheMarkerSelectsByLocation) {
    builder.machine().functions[2].properties["FRIENDLYNAME"] = "qrel_pci_dev 0000:5e:00.0";
    ASSERT_EQ(discover(), 0);
    pci_selector = {0, 0x3b, 0, 0};  // a location left from earlier: that of another adapter
    char* name = qrel_nvm_get_adapter_name("00-0a-f7-ab-cd-20", SELECT_BY_MAC);
    ASSERT_NE(name, nullptr);
    std::free(name);
    EXPECT_EQ(selection_mode, SELECT_BY_PCI_LOCATION);
    device_record r;
    ASSERT_EQ(qrel_nvm_find_device("ignored", selection_mode, r), 0);
    EXPECT_STREQ(r.adapter_name, "qrel_pci_dev 0000:5e:00.0");

    // Selecting a found record of another name goes back to matching by name.
    ASSERT_EQ(qrel_nvm_find_device(gen8_name, SELECT_BY_NAME, r), 0);
    qrel_nvm_select_found_record(r);
    EXPECT_EQ(selection_mode, SELECT_BY_NAME);
}

TEST_F(Selection, SecureModeCheck) {
    builder.machine().adapters[1].secure_mode_enabled = 0xFFFF;
    builder.add_fault("wmi.property", "HLVN_DeviceInfo", "a0.f1");
    ASSERT_EQ(discover(), 0);
    EXPECT_EQ(qrel_nvm_check_secure_mode(gen5_name), 0);
    EXPECT_EQ(qrel_nvm_check_secure_mode("Halvorin QR801-2 2x100G Ethernet Adapter"), 0);
    EXPECT_EQ(log_text().find("Error: Failed to query device secure mode\n"), std::string::npos);
    EXPECT_EQ(qrel_nvm_check_secure_mode(gen8_name), -41);
    EXPECT_NE(log_text().find("Error: Failed to query device secure mode\n"), std::string::npos);
    EXPECT_EQ(qrel_nvm_check_secure_mode("none"), 13);
}

TEST(BoardTable, RowsIdsAndGenerations) {
    ASSERT_EQ(board_table_rows, 184u);
    const board_row& end = board_table[board_table_rows];
    EXPECT_EQ(end.device_id, 0);
    EXPECT_EQ(end.subsys_device_id, 0);
    EXPECT_EQ(end.generation, 0);
    EXPECT_STREQ(end.board_name, "");
    std::map<int, int> rows_per_generation;
    std::map<uint16_t, uint16_t> generation_of;
    for (size_t i = 0; i < board_table_rows; ++i) {
        const board_row& r = board_table[i];
        EXPECT_NE(r.device_id, 0);
        ++rows_per_generation[r.generation];
        const auto seen = generation_of.emplace(r.device_id, r.generation);
        EXPECT_EQ(seen.first->second, r.generation) << "device id " << r.device_id;
        EXPECT_GT(std::strlen(r.board_name), 0u);
        EXPECT_GT(std::strlen(r.chip_name), 0u);
    }
    EXPECT_EQ(generation_of.size(), 65u);
    EXPECT_EQ(rows_per_generation, (std::map<int, int>{{1, 8}, {2, 25}, {3, 7}, {4, 16}, {5, 43}, {6, 16}, {8, 68}, {9, 1}}));
    for (uint16_t id : {BOARD_DEVICE_GEN1, BOARD_DEVICE_GEN2, BOARD_DEVICE_GEN3, BOARD_DEVICE_GEN4, BOARD_DEVICE_GEN5,
                        BOARD_DEVICE_GEN6, BOARD_DEVICE_GEN8, BOARD_DEVICE_GEN9})
        EXPECT_EQ(generation_of.count(id), 1u) << id;
}

}  // namespace
