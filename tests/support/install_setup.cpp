/*
 * Prepares the parts of an install test and reads back its results. Adapters with their NVM items
 * go into a machine builder and packages are built from JSON descriptions; afterwards the NVM
 * items and event texts are read from the machine directory on disk. The readers load that
 * directory anew on each call, so they see what a command has saved there and not the state of a
 * builder.
 */
#include "tests/support/install_setup.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "image/nvm_types.h"
#include "sim/machine.h"
#include "sim/nvm_image.h"
#include "pkgkit/description.h"

namespace install_setup {

// Six tab-separated fields ending in a newline, in the same order as new_install_line(), so that
// lines from both can be joined into one log text.
std::string log_line(const std::string& version, const std::string& outcome, char marker, const std::string& kind) {
    return "2026-12-01 09:30:00\t" + kind + "\t" + version + "\t12\t" + outcome + "\t" + std::string(1, marker) + "\n";
}

std::string new_install_line(char marker) {
    return "2026-01-01 10:00:00\tTest firmware\t225.0.0.0\t1\tSuccess\t" + std::string(1, marker) + "\n";
}

// Matches the adapter added as number 0, whose letter is A, and the time and version in
// new_install_line(). The space before the newline is part of the text.
const char* const NEW_INSTALL_EVENT =
    "Device - Test Adapter A : Test firmware :Successfully installed firmware package 225.0.0.0 : Date and Time of "
    "installation - 2026-01-01 10:00:00 \n";

// Built during static initialisation, so static initialisers in other source files must not depend
// on it.
const nlohmann::json PCIE_MICROCODE_TRAILER = {{"image_type", 8}, {"version", "0100020003000400"}};

// The number sets MAC, bus and name together and must differ between the adapters of one machine:
// number 2 gives MAC byte 0x22, bus 0x3d and "Test Adapter C". The returned id is what nvm_item()
// expects.
std::string add_install_adapter(sim::MachineBuilder& builder, int number, uint16_t device_id,
                                const std::string& log_text, uint32_t log_room, uint16_t subsys_device_id) {
    sim::AdapterSetup setup;
    setup.device_id = device_id;
    setup.subsys_device_id = subsys_device_id;
    setup.mac = {0x00, 0x0a, 0xf7, 0x11, static_cast<uint8_t>(0x20 + number), 0x30};
    setup.bus = static_cast<uint32_t>(0x3b + number);
    setup.description = std::string("Test Adapter ") + static_cast<char>('A' + number);
    const std::string id = builder.add_adapter_with_functions(setup, 2);
    builder.add_nvm_item(id, NVM_TYPE_PKGLOG, 0, 0, 0, std::vector<uint8_t>(log_text.begin(), log_text.end()),
                         log_room);
    builder.add_nvm_item(id, NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, {}, 0x40000);
    // Adapters with any other device id also get two items of type 42, numbered 0 and 1, each
    // holding 16 bytes in a room of 64.
    if (device_id != GEN8_DEVICE_ID) {
        for (uint16_t f = 0; f < 2; ++f) builder.add_nvm_item(id, 42, f, 0, 0, std::vector<uint8_t>(16, 1), 64);
    }
    return id;
}

std::string make_package(const TempDir& dir, const std::string& name, const std::string& version,
                         uint16_t device_id, uint16_t first_type, bool live_patch) {
    nlohmann::json items = nlohmann::json::array();
    // The first item's content depends on its type: 4 gets a generated binary, PCIe microcode gets
    // a trailer together with the attribute announcing it, and any other type gets 40 filler bytes
    // in a length of 64.
    if (first_type == 4)
        items.push_back({{"type", 4}, {"description", "boot"}, {"length", 2048},
                         {"data", {{"bin", {{"code_type", 5}}}}}});
    else if (first_type == NVM_TYPE_PCIEUCODE)
        items.push_back({{"type", first_type}, {"attr", NVM_ATTR_TRAILER}, {"length", 1024},
                         {"data", {{"trailer", PCIE_MICROCODE_TRAILER}}}});
    else
        items.push_back({{"type", first_type}, {"length", 64}, {"data", {{"fill", {{"size", 40}, {"byte", 7}}}}}});
    // The staging area's placeholder: the room the update area needs when it has to be made.
    items.push_back({{"type", 2}, {"length", 0x40000}, {"data", {{"fill", {{"size", 4}, {"byte", 0}}}}}});
    // In this brace syntax a list made up only of pairs that start with a string becomes an
    // object, and any other list an array; {device_id} is therefore an array of one number.
    nlohmann::json desc = {{"package",
                            {{"properties",
                              {{{"type", 1}, {"text", "Test firmware"}},
                               {{"type", 9}, {"text", version}},
                               {{"type", 2}, {"u16", {device_id}}}}},
                             {"items", items}}}};
    if (live_patch) desc["package"]["properties"].push_back({{"type", 23}, {"hex", "01"}});
    const pkgkit::bytes package = pkgkit::build_from_description(desc);
    dir.write(name, std::string(package.begin(), package.end()));
    return dir.file(name);
}

// Returns the item with ordinal 0 and extension 0. An absent item gives an empty vector, just like
// one without data, while an unreadable machine, an unknown adapter or a missing NVM throws.
std::vector<uint8_t> nvm_item(const std::string& machine_dir, const std::string& adapter_id, uint16_t type) {
    sim::Machine machine;
    std::string error;
    if (!sim::load_machine(machine_dir, machine, error)) throw std::runtime_error(error);
    const sim::Adapter* adapter = machine.find_adapter(adapter_id);
    if (adapter == nullptr) throw std::runtime_error("no adapter " + adapter_id);
    sim::NvmImage nvm(machine_dir, *adapter);
    if (!nvm.load()) throw std::runtime_error("no NVM for " + adapter_id);
    for (size_t i = 0; i < nvm.entries().size(); ++i) {
        const nvm_dir_entry& e = nvm.entries()[i];
        if (e.type != type || e.ordinal != 0 || e.ext != 0) continue;
        std::vector<uint8_t> data;
        nvm.read(static_cast<uint32_t>(i), 0, e.data_length, data);
        return data;
    }
    return {};
}

std::string nvm_text(const std::string& machine_dir, const std::string& adapter_id, uint16_t type) {
    const std::vector<uint8_t> data = nvm_item(machine_dir, adapter_id, type);
    std::string text(data.begin(), data.end());
    // Cuts at the first NUL, which drops padding after the text; without one, find returns npos
    // and the whole item is kept.
    return text.substr(0, text.find('\0'));
}

std::vector<std::string> event_texts(const std::string& machine_dir) {
    std::vector<std::string> texts;
    std::ifstream in(machine_dir + "/eventlog.json");
    if (!in) return texts;
    // Parsing without exceptions yields a discarded value on bad JSON, which is not an array, so a
    // damaged log reads as no events, as a missing one does.
    const nlohmann::json events = nlohmann::json::parse(in, nullptr, false);
    if (!events.is_array()) return texts;
    for (const auto& e : events) texts.push_back(e.value("text", ""));
    return texts;
}

}  // namespace install_setup
