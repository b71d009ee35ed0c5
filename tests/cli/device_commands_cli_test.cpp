// The per-adapter commands through the binary on a machine with two adapters: NVM listings and checks, package
// versions, temperatures and PCIe counters, the device list and the device information page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/board_table.h"
#include "image/nvm_types.h"
#include "tests/support/sim_cli.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"

using namespace pkgkit;

namespace {

bytes text_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

const std::string kFirst = "Halvorin QR801-2 2x100G Ethernet Adapter";
const std::string kSecond = "Halvorin QR501-2 2x25G Ethernet Adapter";
const std::string kHeaderFirst = "\n\nDevice #1\n---------\nDevice: " + kFirst + "\n";

class DeviceCommandsCli : public SimCliTest {
protected:
    // Adapter a0 (generation 8, two functions) with a full NVM; adapter a1 (generation 5, one function).
    void SetUp() override {
        sim::AdapterSetup first;
        first.description = kFirst;
        a0 = builder.add_adapter_with_functions(first, 2);
        sim::AdapterSetup second;
        second.description = kSecond;
        second.device_id = BOARD_DEVICE_GEN5;
        second.subsys_device_id = 0x5002;
        second.bus = 0x5e;
        second.mac = {0x00, 0x0a, 0xf7, 0x11, 0x33, 0x40};
        second.revision = static_cast<uint8_t>(0x85);
        a1 = builder.add_adapter_with_functions(second, 1);
        builder.add_nvm_item(a0, NVM_TYPE_PKGLOG, 0, 0, 0,
                             text_bytes("2026-01-01 10:00:00\tQR801 firmware\t225.0.1.0\t\tSuccess\t0\n"), 4096);
        builder.add_nvm_item(a0, NVM_TYPE_ZUNTABOOT, 0, 0, 0, bin_image(BinImage{}), 1024);
        builder.add_nvm_item(a0, NVM_TYPE_SRTIMAGE, 0, 0, 0, marker_image(62, 0x01020304, 512));
        builder.add_nvm_item(a0, NVM_TYPE_SRTIMAGE, 1, 0, 0, marker_image(62, 0x01020305, 512));
        builder.add_nvm_item(a0, NVM_TYPE_SYSTEMCFG, 0, 0, 0, bytes(40, 0x11), 64);
    }
    void write() { use_machine(builder); }
    RunResult on_first(std::vector<std::string> args) {
        args.insert(args.begin(), "-dev=" + kFirst);
        return run(args);
    }
public:
    // Rewrites one entry of adapter a0's directory.
    void edit_entry(size_t index, const std::function<void(nlohmann::json&)>& edit) {
        const std::string path = machine_dir() + "/nvm/" + a0 + ".json";
        std::ifstream in(path);
        nlohmann::json j = nlohmann::json::parse(in);
        edit(j["entries"][index]);
        std::ofstream(path, std::ios::trunc) << j.dump();
    }
    // Writes bytes into a0's NVM image at an item's location plus `offset`.
    void poke(size_t index, uint32_t offset, const bytes& data) {
        uint32_t location = 0;
        edit_entry(index, [&](nlohmann::json& e) { location = e["location"].get<uint32_t>(); });
        std::fstream image(machine_dir() + "/nvm/" + a0 + ".bin", std::ios::in | std::ios::out | std::ios::binary);
        image.seekp(location + offset);
        image.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    sim::MachineBuilder builder;
    std::string a0, a1;
};

}  // namespace

TEST_F(DeviceCommandsCli, ListOfTheNvmInItsFormats) {
    write();
    RunResult r = on_first({"list"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kHeaderFirst +
                         "item type         ord.ext    data/length  attr version         \n"
                         "   1 pkgLog         0.0        56/4096    0000 225.0.1.0       \n"
                         "   2 zuntaBoot      0.0       352/1024    0000 1.2.3.4         \n"
                         "   3 SRTImage       0.0       512/512     0000 1.2.3.4         \n"
                         "   4 SRTImage       1.0       512/512     0000 1.2.3.5         \n"
                         "   5 systemCfg      0.0        40/64      0000                 \n");
    r = on_first({"list", "-tab", "-num", "-type=62"});
    EXPECT_EQ(r.out, kHeaderFirst + "62\t0\t0\t512\t512\t0\t1.2.3.4\n62\t1\t0\t512\t512\t0\t1.2.3.5\n");
    r = on_first({"list", "-sort=D", "-tot"});
    EXPECT_EQ(r.out, kHeaderFirst +
                         "item type         ord.ext    data/length  attr version         \n"
                         "   1 SRTImage       0.0       512/512     0000 1.2.3.4         \n"
                         "   2 SRTImage       1.0       512/512     0000 1.2.3.5         \n"
                         "   3 zuntaBoot      0.0       352/1024    0000 1.2.3.4         \n"
                         "   4 pkgLog         0.0        56/4096    0000 225.0.1.0       \n"
                         "   5 systemCfg      0.0        40/64      0000                 \n" +
                         std::string(26, ' ') + "---------------\n" + std::string(29, ' ') + "1472/6208\n");
    r = on_first({"list", "-sort", "-tab"});  // type, ordinal, extension
    EXPECT_EQ(r.out, kHeaderFirst +
                         "pkgLog\t0\t0\t56\t4096\t0\t225.0.1.0\nzuntaBoot\t0\t0\t352\t1024\t0\t1.2.3.4\n"
                         "systemCfg\t0\t0\t40\t64\t0\t\nSRTImage\t0\t0\t512\t512\t0\t1.2.3.4\n"
                         "SRTImage\t1\t0\t512\t512\t0\t1.2.3.5\n");
    r = on_first({"list", "-type=pkgLog", "-v", "-v", "-v"});
    // Every version of the install log, the checksum, the location and the long name.
    EXPECT_EQ(r.out.find(kHeaderFirst +
                         "item type         ord.ext    data/length  attr version" + std::string(33, ' ') +
                         "  chksum   offset  description\n"
                         "   1 pkgLog         0.0        56/4096    0000 225.0.1.0, , 0, QR801 firmware" +
                         std::string(55 - 30, ' ') + " "),
              0u)
        << r.out;
    EXPECT_NE(r.out.find(" Package Installation Log\n"), std::string::npos) << r.out;
}

TEST_F(DeviceCommandsCli, VerifyAndViewOfInstalledItems) {
    write();
    RunResult r = on_first({"verify"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kHeaderFirst + "Verifying the NVM components\nAll the NVM components are verified successfully\n");
    r = on_first({"view", "-type=1"});
    EXPECT_EQ(r.out, kHeaderFirst +
                         "type         ord.ext    data/length  attr version         \n"
                         "pkgLog         0.0        56/4096    0000 225.0.1.0       \n"
                         "2026-01-01 10:00:00\tQR801 firmware\t225.0.1.0\t\tSuccess\t0\n");
}

TEST_F(DeviceCommandsCli, VerifyNamesTheCorruptItem) {
    const struct {
        const char* what;
        std::function<void(DeviceCommandsCli&)> corrupt;
        int status;
        const char* last_row;
    } cases[] = {
        {"bad CRC", [](DeviceCommandsCli& t) { t.poke(1, 100, {0x42}); }, -26, "zuntaBoot      0.0"},
        {"bad signature",
         [](DeviceCommandsCli& t) {
             BinImage desc;
             desc.signer = Signer::foreign;
             const bytes image = bin_image(desc);
             t.poke(1, 0, image);
             t.edit_entry(1, [&](nlohmann::json& e) { e["checksum"] = crc32(image); });
         },
         -29, "zuntaBoot      0.0"},
        {"fill after the data", [](DeviceCommandsCli& t) { t.poke(0, 4000, {0x00}); }, -70, "pkgLog         0.0"},
        {"overlapping items",
         [](DeviceCommandsCli& t) {
             uint32_t into = 0;
             t.edit_entry(3, [&](nlohmann::json& e) { into = e["location"].get<uint32_t>() + 500; });
             t.edit_entry(4, [&](nlohmann::json& e) { e["location"] = into; });
         },
         -63, "SRTImage       1.0"},
        {"truncated entry", [](DeviceCommandsCli& t) { t.edit_entry(0, [](nlohmann::json& e) { e["length"] = 16; }); },
         -28, "pkgLog         0.0        56/16"},
    };
    for (const auto& c : cases) {
        write();
        c.corrupt(*this);
        const RunResult r = on_first({"verify", "-v"});
        EXPECT_EQ(r.exit_code, exit_status(c.status)) << c.what;
        // The failing item is the last row printed (only the fill check's own line may follow it).
        const size_t row = r.out.rfind(c.last_row);
        ASSERT_NE(row, std::string::npos) << c.what << "\n" << r.out;
        const std::string after = r.out.substr(r.out.find('\n', row) + 1);
        EXPECT_TRUE(after.empty() || after.find("Unused byte") == 0) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("All the NVM components"), std::string::npos) << c.what;
        EXPECT_FALSE(r.err.empty()) << c.what;  // the runner's failure text
    }
    write();
    poke(0, 4000, {0x00});
    EXPECT_NE(on_first({"verify"}).out.find("Unused byte at offset 00000FA0 contains value: 0x00 (should be 0xFF)\n"),
              std::string::npos);
}

TEST_F(DeviceCommandsCli, PackageVersionsOfEachAdapter) {
    builder.machine().adapters[0].firmware.active_package_version = "225.0.7.0";
    write();
    const RunResult r = run({"pkgver"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The newest hardware also shows its boot image copies.
    EXPECT_EQ(r.out, kHeaderFirst +
                         "Active Package version    : 225.0.7.0\nPackage version on NVM    : 225.0.1.0\n"
                         "Primary SRT Version       : 1.2.3.4\nSecondary SRT Version     : 1.2.3.5\n\n"
                         "\n\nDevice #2\n---------\nDevice: " + kSecond + "\n" +
                         "Active Package version    : N/A\nPackage version on NVM    : N/A\n\n");
}

TEST_F(DeviceCommandsCli, TemperaturesAndPcieCounters) {
    builder.machine().adapters[0].info.temperature = {0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38, 0x10, 30, 116, 102, 0};
    builder.machine().adapters[0].info.pcie_counters.assign(14, 5);
    write();
    RunResult r = on_first({"device_temperature"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kHeaderFirst +
                         "Device Temperature         : -34 Celsius\nPHY Temperature            : 52 Celsius\n"
                         "Optical Module Temperature : 38 Celsius\n");
    r = on_first({"pcie_counters"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find(kHeaderFirst + "PCIe Counters:\nPhysical Layer Receiver Errors           : 5\n"), 0u);
    const std::string last = "Recovery Histogram                       : 5\n";
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);  // twelve counters of the fourteen

    // Answers that stop before the values their flags point at are refused; the plain form needs no more.
    const struct {
        bytes answer;
        int exit_code;
        std::string out;
    } short_answers[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38}, exit_status(-28), kHeaderFirst},
        {{0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38, 0x10, 30, 116}, exit_status(-28), kHeaderFirst},
        {{0, 0, 0, 0, 0, 0, 0, 0, 45, 52, 38, 0x0C}, 0,
         kHeaderFirst + "Device Temperature         : 45 Celsius\nPHY Temperature            : 52 Celsius\n"
                        "Optical Module Temperature : N/A\n"},
    };
    for (const auto& c : short_answers) {
        builder.machine().adapters[0].info.temperature = c.answer;
        write();
        r = on_first({"device_temperature"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.answer.size();
        EXPECT_EQ(r.out, c.out) << c.answer.size();
    }
}

TEST_F(DeviceCommandsCli, DeviceListNamesOneFunctionOfEachAdapter) {
    write();
    const std::string expected =
        "\nQR801 firmware #1\n"
        "Device Interface Name       : " + kFirst + "\n"
        "MACAddress                  : 00-0a-f7-11-22-30\n"
        "PCI Device Name             : 0000:3b:00.0\n\n"
        "\nDevice #2\n"
        "Device Interface Name       : " + kSecond + "\n"
        "MACAddress                  : 00-0a-f7-11-33-40\n"
        "PCI Device Name             : 0000:5e:00.0\n\n";
    RunResult r = run({"listdev"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    r = run({"-dev=?"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(DeviceCommandsCli, DeviceInformationPage) {
    // FRU data with the four fields, the configuration and profile versions, a degraded image.
    bytes fru(80, 0);
    const auto put = [&](size_t at, const std::string& text) { std::copy(text.begin(), text.end(), fru.begin() + at); };
    put(19, "QR801-2 Dual 100G");
    put(52, "SN0001");
    put(67, "P801");
    put(73, "B2");
    builder.add_nvm_item(a0, NVM_TYPE_FRU, 0, 0, 0, fru, 128);
    builder.add_nvm_item(a0, NVM_TYPE_KORDARMCFG, 0, 0, 0, bytes(16, 0x01), 64);
    builder.set_option(a0, 602, 0, {0, 0, 0, 0}, {0x05, 0x02, 0x01});
    builder.set_option(a0, 1200, 0, {0, 0, 0, 0}, {0x03, 0x02, 0x01});
    builder.set_option(a0, 1199, 0, {0, 0, 0, 0}, {0x0A, 0x00, 0x00, 0x00});
    sim::Adapter& adapter = builder.machine().adapters[0];
    const uint8_t version[4] = {218, 1, 30, 0};
    std::copy(version, version + 4, adapter.firmware.fw_version);
    adapter.firmware.version_flags = 0x0001;
    adapter.firmware.active_package_version = "225.0.7.0";
    adapter.firmware.health_status = 0x82;
    adapter.firmware.reset_count = 3;
    adapter.firmware.error_recovery_address = 0x2001;  // device register 0x2000
    adapter.registers[0x2000] = 7;
    adapter.firmware.crash_dump_time = 1767261600;  // 2026-01-01 10:00:00 UTC
    write();
    RunResult r = on_first({"device_info"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "\n"
              "Device Interface Name       : " + kFirst + "\n"
              "MACAddress                  : 00-0a-f7-11-22-30\n"
              "Base MACAddress             : N/A\n"
              "Device Serial Number        : SN0001\n"
              "Chip Number                 : HVC801A\n"
              "Part Number                 : P801\n"
              "Description                 : QR801-2 Dual 100G\n"
              "PCI Vendor Id               : 1f3a\n"
              "PCI Device Id               : 1661\n"
              "PCI Subsys Vendor Id        : 1f3a\n"
              "PCI Subsys Device Id        : 8002\n"
              "PCI Device Name             : 0000:3b:00.0\n"
              "Adapter Rev                 : B2\n"
              "Active Package version      : 225.0.7.0\n"
              "Package version on NVM      : 225.0.1.0\n"
              "Firmware version            : 218.1.30.0\n"
              "Active NVM config version   : N/A\n"
              "NVM config version          : 1.2.5\n"
              "KDPX Profile ID             : 10\n"
              "KDPX Profile Version        : 1.2.3\n"
              "Firmware Reset Counter      : 3\n"
              "Error Recovery Counter      : 7\n"
              "Crash Dump Timestamp        : Thu 2026-01-01 10:00:00 UTC\n"
              "Reboot Required             : Yes\n"
              "Secure Boot                 : Enabled\n"
              "Secure Firmware Update      : Enabled\n"
              "FW Image Status             : Degraded(Please run \"qrelnvm -dev=<interface_name> fw_sync\" command)\n"
              "Crash Dump Available in DDR : False\n"
              "\n");

    // The older adapter: no FRU and no VPD, so the board name is the part number; no image status lines.
    r = run({"-dev=" + kSecond, "device_info"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Part Number                 : QR501-2 2x25G OCP 2.0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Adapter Rev                 : 85\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Description                 : N/A\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FW Image Status"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
}

TEST_F(DeviceCommandsCli, BusyAndSyntaxStatusesEndWithTheirExitCodes) {
    builder.add_nvm_item(a0, NVM_TYPE_KORDARMCFG, 0, 0, 0, bytes(16, 0x01), 64);
    builder.set_option(a0, 602, 0, {0, 0, 0, 0}, {0x05, 0x02, 0x01});
    builder.set_option(a0, 1200, 0, {0, 0, 0, 0}, {0x03, 0x02, 0x01});
    builder.set_option(a0, 1199, 0, {0, 0, 0, 0}, {0x0A, 0x00, 0x00, 0x00});
    builder.machine().adapters[0].firmware.error_recovery_address = 0x2001;
    builder.machine().adapters[0].registers[0x2000] = 7;
    builder.add_nvm_item(a0, NVM_TYPE_VPD, 0, 0, 0, {1, 0, 0, 0, 0x78}, 64);
    const std::string busy = "Error: Adapter is busy. Please try again after some time\n";
    // Calls on the first function: discovery reads option 1 once, then the page reads options 602, 1200, 1199.
    const struct {
        std::vector<std::string> args;
        const char* method;
        int skip;
        uint32_t error;
        int exit_code;
        std::string out_tail;  // how standard output ends
        std::string err;
    } cases[] = {
        {{"device_info"}, "HLVN_NVRAMAccess.GetNvmOpt", 2, 16, 21, "NVM config version          : 1.2.5\n" + busy, ""},
        {{"device_info"}, "HLVN_NVRAMAccess.GetNvmOpt", 3, 16, 21, "NVM config version          : 1.2.5\n" + busy, ""},
        {{"device_info"}, "HLVN_FwCoredump.CoredumpVerGet", 1, 16, 21, "Reboot Required             : No\n" + busy, ""},
        {{"device_info"}, "HLVN_HwDeviceAccess.ReadReg32", 3, 16, 21, "Firmware Reset Counter      : 0\n" + busy,
         ""},  // after discovery's three
        {{"device_info"}, "HLVN_NVRAMAccess.GetFwHealthStatus", 0, 16, 21,
         "Secure Firmware Update      : Disabled\n" + busy, ""},
        // Through the command runner the failure text gives the exit code as well.
        {{"list"}, "HLVN_NVRAMAccess.GetDirectoryInfo", 0, 16, 21, kHeaderFirst + busy, ""},
        {{"verify"}, "HLVN_NVRAMAccess.GetDirectoryInfo", 0, 16, 21, kHeaderFirst + busy, ""},
        {{"backup"}, "HLVN_NVRAMAccess.GetDirectoryInfo", 0, 16, 21, busy, ""},
        {{"-type=VPD", "view"}, "HLVN_NVRAMAccess.Read", 0, 30, 15, "",
         "Error: Invalid syntax. Please run \"qrelnvm view -h\" for help.\n"},
        {{"pcie_counters"}, "HLVN_ExtendedStats.QueryPcieStats", 0, 16, 21, kHeaderFirst + busy,
         "Error: Failed to query pcie counters\n"},
    };
    for (const auto& c : cases) {
        builder.machine().faults.clear();
        sim::FaultRule& rule = builder.add_fault("wmi.method", c.method, a0 + ".f0");
        rule.error = c.error;
        rule.skip = c.skip;
        write();
        const RunResult r = on_first(c.args);
        const std::string label = c.args.back() + " " + c.method + " " + std::to_string(c.skip);
        EXPECT_EQ(r.exit_code, c.exit_code) << label << "\n" << r.out << r.err;
        EXPECT_TRUE(r.out.size() >= c.out_tail.size() &&
                    r.out.compare(r.out.size() - c.out_tail.size(), c.out_tail.size(), c.out_tail) == 0)
            << label << "\n" << r.out;
        EXPECT_EQ(r.err, c.err) << label;
    }
    // A busy answer to the configuration version shows N/A and the page goes on.
    builder.machine().faults.clear();
    sim::FaultRule& rule = builder.add_fault("wmi.method", "HLVN_NVRAMAccess.GetNvmOpt", a0 + ".f0");
    rule.error = 16;
    rule.skip = 1;
    rule.times = 1;
    write();
    const RunResult r = on_first({"device_info"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("NVM config version          : N/A\nKDPX Profile ID             : 10\n"), std::string::npos)
        << r.out;
}

TEST_F(DeviceCommandsCli, NoAdapter) {
    sim::MachineBuilder empty;
    use_machine(empty);
    RunResult r = run({"device_info"});
    EXPECT_EQ(r.exit_code, 17);
    EXPECT_EQ(r.out, "\n");
    r = run({"listdev"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(DeviceCommandsCli, BackupWritesAPackageOfTheNvm) {
    write();
    RunResult r = on_first({"backup"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, kHeaderFirst + "Package file 000af7112230.pkg is generated from NVM contents\n\n");
    const std::string file = work_.read("000af7112230.pkg");
    const bytes pkg(file.begin(), file.end());

    // The package reads back with the project's own reader: the primary items with the NVM's entries and data.
    nlohmann::json directory;
    std::ifstream(machine_dir() + "/nvm/" + a0 + ".json") >> directory;
    const nlohmann::json& entries = directory["entries"];
    const uint16_t expected_types[] = {NVM_TYPE_ZUNTABOOT, NVM_TYPE_SRTIMAGE, NVM_TYPE_SYSTEMCFG};
    const size_t expected_rows[] = {1, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = record_offset(pkg, i) + ENTRY_AT;
        const nlohmann::json& e = entries[expected_rows[i]];
        const auto u16 = [&](size_t o) { return static_cast<uint32_t>(pkg[at + o] | pkg[at + o + 1] << 8); };
        const auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
        EXPECT_EQ(u16(0), expected_types[i]);
        EXPECT_EQ(u32(12), e["length"].get<uint32_t>());
        EXPECT_EQ(u32(16), e["data_length"].get<uint32_t>());
        EXPECT_EQ(u32(20), e["checksum"].get<uint32_t>());
        EXPECT_EQ(crc32(bytes(pkg.begin() + u32(8), pkg.begin() + u32(8) + u32(16))), e["checksum"].get<uint32_t>());
    }
    r = run({"verify", "000af7112230.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Package File: 000af7112230.pkg\nPackage verification successful\n");
    r = run({"list", "000af7112230.pkg"});
    EXPECT_EQ(r.out,
              "Package File: 000af7112230.pkg\n"
              "item type         ord.ext    data/length  attr version         \n"
              "   1 zuntaBoot       0.0       352/1024    0000 1.2.3.4         \n"
              "   2 SRTImage        0.0       512/512     0000 1.2.3.4         \n"
              "   3 systemCfg       0.0        40/64      0000                 \n");

    r = on_first({"backup=named.pkg", "cfg"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(work_.exists("named.pkg"));
    r = run({"-dev=" + kSecond, "backup", "cfg"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("Error: Parameter \"cfg\" does not have support on this hardware.\n"), std::string::npos);
    r = on_first({"backup", "foo"});
    EXPECT_EQ(r.exit_code, 15);
    EXPECT_NE(r.out.find("Error: Invalid Parameter value. Valid values are \"cfg\".\n"), std::string::npos);
}

TEST_F(DeviceCommandsCli, InstallingTheBackupPutsTheNvmBack) {
    builder.add_nvm_item(a0, NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, {}, 65536);  // where installs are staged
    write();
    ASSERT_EQ(on_first({"backup=saved.pkg"}).exit_code, 0);
    const auto item_bytes = [&](size_t index) {
        nlohmann::json directory;
        std::ifstream(machine_dir() + "/nvm/" + a0 + ".json") >> directory;
        const nlohmann::json& e = directory["entries"][index];
        std::ifstream image(machine_dir() + "/nvm/" + a0 + ".bin", std::ios::binary);
        image.seekg(e["location"].get<uint32_t>());
        std::string data(e["data_length"].get<uint32_t>(), '\0');
        image.read(&data[0], static_cast<std::streamsize>(data.size()));
        return data;
    };
    const std::string before = item_bytes(4);

    // The configuration data changes (with its checksum, as a write through the driver leaves it).
    const bytes changed(40, 0x5A);
    poke(4, 0, changed);
    edit_entry(4, [&](nlohmann::json& e) { e["checksum"] = crc32(changed); });
    ASSERT_NE(item_bytes(4), before);

    const RunResult r = on_first({"-y", "-force", "install", "saved.pkg"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(item_bytes(4), before);
    const RunResult v = on_first({"verify", "-v"});
    EXPECT_EQ(v.exit_code, 0) << v.out;
}
