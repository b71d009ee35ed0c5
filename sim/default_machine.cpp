// The default machine: two adapters of different generations, two functions each, with an NVM a real adapter
// could hold: signed firmware images of both kinds, boot images in two copies, an install log, VPD with part
// and serial number, FRU data and configuration items.
#include "sim/default_machine.h"

#include <cstdio>
#include <cstdlib>

#include "image/nvm_types.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"

namespace sim {

namespace {

using pkgkit::bytes;

bytes text_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

struct Versions {
    uint8_t numbers[4];
    uint32_t boot_image;  // a.b.c.d, one byte each, most significant first
};
constexpr Versions INSTALLED = {{224, 1, 30, 0}, 0xE0011E00};
constexpr Versions SAMPLE = {{225, 0, 5, 0}, 0xE1000500};

bytes boot_code(const Versions& v) {
    pkgkit::BinImage desc;
    desc.code_type = 5;
    for (int i = 0; i < 4; ++i) desc.numbers[i] = v.numbers[i];
    char text[32];
    std::snprintf(text, sizeof text, "BC %u.%u.%u.%u", v.numbers[0], v.numbers[1], v.numbers[2], v.numbers[3]);
    desc.version_text = text;
    desc.payload_size = 512;
    return pkgkit::bin_image(desc);
}

bytes management_firmware(const Versions& v) {
    pkgkit::BinImage desc;
    desc.flags = 0x10;  // with a version block
    desc.code_type = 10;
    for (int i = 0; i < 4; ++i) desc.numbers[i] = v.numbers[i];
    desc.version_text = "APE firmware";
    desc.payload_size = 1024;
    return pkgkit::bin_image(desc);
}

bytes trailer_firmware(uint16_t type, const Versions& v) {
    pkgkit::TrailerImage desc;
    desc.image_type = type;
    desc.payload = bytes(768, static_cast<uint8_t>(0x40 + type));
    desc.version = {v.numbers[0], 0, v.numbers[1], 0, v.numbers[2], 0, v.numbers[3], 0};
    return pkgkit::trailer_image(desc);
}

bytes vpd(const std::string& part_number, const std::string& serial) {
    pkgkit::VpdImage desc;
    desc.id = "Halvorin Ethernet Adapter";
    desc.read_only = {{"PN", text_bytes(part_number)}, {"SN", text_bytes(serial)}, {"EC", text_bytes("A1")}};
    desc.writable = {{"V0", text_bytes("ASSET-TAG")}};
    desc.rw_room = 32;
    return pkgkit::vpd_item(desc);
}

// FRU data: the fields at their fixed offsets (description, serial number, part number, adapter revision), each
// padded with NUL bytes.
bytes fru_item(const std::string& description, const std::string& serial, const std::string& part,
               const std::string& revision) {
    bytes data(80, 0);
    auto put = [&data](size_t offset, size_t width, const std::string& text) {
        for (size_t i = 0; i < width && i < text.size(); ++i) data[offset + i] = static_cast<uint8_t>(text[i]);
    };
    put(19, 32, description);
    put(52, 14, serial);
    put(67, 6, part);
    put(73, 3, revision);
    return data;
}

void add_default_nvm(MachineBuilder& b, const std::string& id, bool generation8, const std::string& serial) {
    const bytes log = pkgkit::install_log(
        {{"2026-06-10 14:02:11", "Halvorin Firmware Package", "223.0.150.0", "9", "Success", "0"},
         {"2026-12-01 09:30:00", "Halvorin Firmware Package", DEFAULT_PACKAGE_VERSION, "12", "Success", "0"}});
    b.add_nvm_item(id, NVM_TYPE_PKGLOG, 0, 0, 0, log, 4096);
    b.add_nvm_item(id, NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, {}, 0x100000);
    b.add_nvm_item(id, NVM_TYPE_ZUNTABOOT, 0, 0, 0, boot_code(INSTALLED));
    b.add_nvm_item(id, NVM_TYPE_APEFW, 0, 0, 0, management_firmware(INSTALLED));
    b.add_nvm_item(id, NVM_TYPE_AVS, 0, 0, NVM_ATTR_TRAILER, trailer_firmware(NVM_TYPE_AVS, INSTALLED));
    b.add_nvm_item(id, NVM_TYPE_PCIEUCODE, 0, 0, NVM_ATTR_TRAILER, trailer_firmware(NVM_TYPE_PCIEUCODE, INSTALLED));
    if (generation8) {
        for (uint16_t copy = 0; copy < 2; ++copy) {
            b.add_nvm_item(id, NVM_TYPE_SBIIMAGE, copy, 0, 0, pkgkit::marker_image(61, INSTALLED.boot_image, 1024));
            b.add_nvm_item(id, NVM_TYPE_SRTIMAGE, copy, 0, 0, pkgkit::marker_image(62, INSTALLED.boot_image, 2048));
            b.add_nvm_item(id, NVM_TYPE_CRTIMAGE, copy, 0, 0, pkgkit::marker_image(63, INSTALLED.boot_image, 2048));
        }
    }
    b.add_nvm_item(id, NVM_TYPE_VPD, 0, 0, 0, vpd(generation8 ? "QR801-2-100G" : "QR501-2-25G", serial), 512);
    b.add_nvm_item(id, NVM_TYPE_FRU, 0, 0, 0,
                   fru_item(generation8 ? "QR801-2 2x100G Ethernet Adapter" : "QR501-2 2x25G Ethernet Adapter",
                            serial, generation8 ? "QR801A" : "QR501B", "A1"),
                   256);
    b.add_nvm_item(id, NVM_TYPE_SHAREDCFG, 0, 0, 0, bytes(64, 0x01), 128);
    for (uint16_t port = 0; port < 2; ++port) {
        b.add_nvm_item(id, NVM_TYPE_PORTCFG, port, 0, 0, bytes(96, static_cast<uint8_t>(0x10 + port)), 128);
        b.add_nvm_item(id, NVM_TYPE_FUNCCFG, port, 0, 0, bytes(48, static_cast<uint8_t>(0x20 + port)), 64);
    }
    b.add_nvm_item(id, NVM_TYPE_SYSTEMCFG, 0, 0, 0, bytes(40, 0x11), 128);
}

void set_default_firmware(Machine& m, const std::string& id, uint16_t vfs, bool generation8) {
    Adapter& a = *m.find_adapter(id);
    a.firmware.capability_ext_flags |= 0x400;  // takes live patches
    if (!generation8) set_management_patch_target(a.firmware);
    a.firmware.active_package_version = DEFAULT_PACKAGE_VERSION;
    for (int i = 0; i < 4; ++i) a.firmware.fw_version[i] = INSTALLED.numbers[i];
    a.firmware.version_flags = 0x8001;  // secure boot, secure firmware update
    // A core dump of three segments, the largest handed out in several pieces.
    const uint16_t ids[3][2] = {{1, 0}, {1, 1}, {5, 0}};
    const uint32_t sizes[3] = {12288, 2048, 640};
    for (int i = 0; i < 3; ++i) {
        CoredumpSegment s;
        s.component_id = ids[i][0];
        s.segment_id = ids[i][1];
        s.version_hi = 1;
        s.size = sizes[i];
        a.coredump.segments.push_back(s);
    }
    for (Function& f : m.functions)
        if (f.adapter == id) f.firmware.registered_vfs = vfs;
}

pkgkit::Item package_item(uint16_t type, uint8_t directive, const char* description, bytes data,
                            uint16_t attr = 0) {
    pkgkit::Item it;
    it.type = type;
    it.directive = directive;
    it.description = description;
    it.attr = attr;
    it.data = std::move(data);
    return it;
}

}  // namespace

Machine make_default_machine() {
    MachineBuilder b;
    AdapterSetup gen8;  // a board of generation 8
    gen8.device_id = 0x1661;
    gen8.subsys_device_id = 0x8002;
    gen8.description = "Halvorin QR801-2 2x100G Ethernet Adapter";
    gen8.mac = {0x00, 0x0a, 0xf7, 0x5e, 0x10, 0x40};
    gen8.bus = 0x3b;
    gen8.chip_number = 0x5810;
    const std::string a0 = b.add_adapter_with_functions(gen8, 2);
    b.add_firmware_options(a0, 2, 12);  // 2x100G

    AdapterSetup gen5;  // a board of generation 5
    gen5.device_id = 0x1641;
    gen5.subsys_device_id = 0x5002;
    gen5.description = "Halvorin QR501-2 2x25G Ethernet Adapter";
    gen5.mac = {0x00, 0x0a, 0xf7, 0x5e, 0x20, 0x80};
    gen5.bus = 0x5e;
    gen5.chip_number = 0x5740;
    gen5.chip_revision = 0x02;
    gen5.chip_metal = 0x01;
    const std::string a1 = b.add_adapter_with_functions(gen5, 2);
    b.add_firmware_options(a1, 2, 4);  // 2x25G
    for (Function& f : b.machine().functions) {
        if (f.adapter != a1) continue;
        f.ndis.link_speed = 250000000;  // 25 Gbit/s
        f.ndis.pcie_link_width = 8;
    }
    b.machine().functions[0].ndis.link_speed = 1000000000;  // 100 Gbit/s, reported as 0 by the tool
    add_default_nvm(b, a0, true, "QRS8A0412345");
    add_default_nvm(b, a1, false, "QRS5B0467890");
    set_default_firmware(b.machine(), a0, 4, true);
    set_default_firmware(b.machine(), a1, 0, false);
    return b.machine();
}

std::vector<uint8_t> sample_package(uint16_t device_id, bool boot_images) {
    pkgkit::PackageDescription desc;
    desc.props = {pkgkit::text_prop(1, "Halvorin Firmware Package"), pkgkit::text_prop(9, SAMPLE_PACKAGE_VERSION),
                  pkgkit::u16_prop(2, {device_id}), pkgkit::text_prop(5, "Halvorin firmware release"),
                  pkgkit::text_prop(6, "2026-12-20")};
    desc.items = {package_item(NVM_TYPE_ZUNTABOOT, 0, "boot code", boot_code(SAMPLE)),
                  package_item(NVM_TYPE_AVS, 0, "voltage scaling", trailer_firmware(NVM_TYPE_AVS, SAMPLE),
                               NVM_ATTR_TRAILER),
                  package_item(NVM_TYPE_SYSTEMCFG, 1, "system configuration", bytes(40, 0x12))};
    if (boot_images) {
        desc.items.push_back(package_item(NVM_TYPE_SRTIMAGE, 0, "srt", pkgkit::marker_image(62, SAMPLE.boot_image, 2048)));
        desc.items.push_back(package_item(NVM_TYPE_CRTIMAGE, 0, "crt", pkgkit::marker_image(63, SAMPLE.boot_image, 2048)));
    }
    pkgkit::Item staging = package_item(NVM_TYPE_UPDATE, 2, "staging area", {}, NVM_ATTR_NO_CHKSUM);
    staging.length = 0x100000;
    desc.items.push_back(staging);
    return pkgkit::package(desc);
}

uint16_t adapter_device_id(const Machine& machine, const std::string& adapter_id) {
    for (const Function& f : machine.functions) {
        if (f.adapter != adapter_id) continue;
        const std::string::size_type at = f.instance_id.find("DEV_");
        if (at == std::string::npos) return 0;
        return static_cast<uint16_t>(std::strtoul(f.instance_id.substr(at + 4, 4).c_str(), nullptr, 16));
    }
    return 0;
}

}  // namespace sim
