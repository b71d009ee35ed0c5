#include "sim/install_engine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pkgkit/verify.h"
#include "sim/boot_images.h"
#include "sim/builder.h"
#include "sim/default_machine.h"
#include "sim/faults.h"
#include "sim/install_log.h"
#include "sim/nvm_image.h"
#include "sim/option_store.h"

using nlohmann::json;

namespace sim {

namespace {

constexpr uint8_t ACTIVATION_REBOOT = 2;
constexpr uint8_t DIRECTIVE_ALWAYS = 0, DIRECTIVE_REPLACE = 1, DIRECTIVE_CREATE = 2, DIRECTIVE_REMOVE = 3,
                  DIRECTIVE_PATCH = 4;
constexpr size_t MAC_SIZE = 6;
constexpr uint16_t OPTION_MAC_ADDRESS = 1;

void mark_installed(InstallOutcome& o, size_t index) {
    if (index < 32)
        o.installed_items_0 |= 1u << index;
    else if (index < 64)
        o.installed_items_1 |= 1u << (index - 32);
}

// The MAC address a function-configuration item carries in its first six bytes; none when they are all 0x00 or
// all 0xFF (an item that leaves the address alone).
bool carried_mac(const std::vector<uint8_t>& data, std::vector<uint8_t>& mac) {
    if (data.size() < MAC_SIZE) return false;
    mac.assign(data.begin(), data.begin() + MAC_SIZE);
    const bool zeros = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
    const bool erased = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0xFF; });
    return !zeros && !erased;
}

// What an install left in the NVM's install record, taken into the firmware state and the option store.
void take_install_record(Adapter& adapter, const json& record) {
    FirmwareState& fw = adapter.firmware;
    const uint8_t activation = record.value("activation", uint8_t(0));
    fw.pending_package_version = record.value("version", std::string());
    fw.pending_activation = std::max(fw.pending_activation, activation);
    fw.pending_reset_type = std::max(fw.pending_reset_type, activation);
    fw.install_serial = record.value("serial", uint32_t(0));
    fw.interrupted_boot_images &= ~record.value("finished_boot_images", uint32_t(0));
    for (const json& row : record.value("mac_rows", json::array())) {
        const uint16_t index[4] = {row.at("function").get<uint16_t>(), 0, 0, 0};
        set_option_value(adapter, OPTION_MAC_ADDRESS, 1, index,
                         mac_option_value(row.at("mac").get<std::vector<uint8_t>>()));
    }
}

class Installer {
public:
    Installer(Adapter& adapter, const Function& caller)
        : adapter_(adapter), caller_(caller), nvm_(open_adapter_nvm(current_machine_dir(), adapter)) {}

    InstallOutcome run() {
        outcome_.problem_item = INSTALL_NO_ITEM;
        if (!read_staged()) return finish(INSTALL_BAD_PACKAGE, false);
        description_ = pkgkit::package_text_property(pkg_.data(), pkg_.size(), 1);
        version_ = pkgkit::package_text_property(pkg_.data(), pkg_.size(), 9);
        FaultRule forced;
        if (take_fault("firmware.install", "", caller_.id, &forced)) {
            outcome_.problem_item = forced.has_value ? static_cast<uint8_t>(forced.value) : INSTALL_NO_ITEM;
            return finish(static_cast<uint8_t>(forced.error), true);
        }
        // The items, the log line and the install record are named by one directory switch.
        nvm_.begin_batch();
        batching_ = true;
        for (size_t i = 0; i < records_.size(); ++i) {
            const uint8_t result = apply(i);
            if (result != 0) {
                outcome_.problem_item = static_cast<uint8_t>(i);
                return finish(result, true);
            }
        }
        FirmwareState& fw = adapter_.firmware;
        if (fw.install_reset_type != 0) activation_ = fw.install_reset_type;
        if (activation_ == 0) activation_ = ACTIVATION_REBOOT;
        outcome_.reset_required = 1;
        return finish(0, true);
    }

private:
    // The package staged in the update item, found by its own header and manifest, checked on the firmware's
    // own terms. False when there is none or it is unsound (the problem item names the record at fault).
    bool read_staged() {
        const int32_t index = nvm_.find(NVM_TYPE_UPDATE, 0, 0);
        if (index < 0) return false;
        std::vector<uint8_t> staged = nvm_.data_of(static_cast<uint32_t>(index));
        const size_t length = pkgkit::package_length(staged.data(), staged.size());
        if (length == 0) return false;
        staged.resize(length);
        const pkgkit::PackageCheck check = pkgkit::verify_package(staged.data(), staged.size());
        if (!check.sound) {
            if (check.bad_record >= 0 && check.bad_record < INSTALL_NO_ITEM)
                outcome_.problem_item = static_cast<uint8_t>(check.bad_record);
            return false;
        }
        // A package for another device is never installed.
        if (!pkgkit::package_applies_to(staged.data(), staged.size(),
                                        adapter_device_id(current_machine(), adapter_.id)))
            return false;
        pkgkit::PackageContents contents;
        if (!pkgkit::read_package(staged.data(), staged.size(), contents).ok()) return false;
        // Record numbers up to 254 can be named; 255 means no record.
        if (contents.records.size() >= INSTALL_NO_ITEM) return false;
        records_ = std::move(contents.records);
        pkg_ = std::move(staged);
        return true;
    }

    // One item by its directive: 0, or the result that ends the install.
    uint8_t apply(size_t i) {
        const pkgkit::Record& record = records_[i];
        const pkgkit::RecordEntry& e = record.entry;
        if (e.type == NVM_TYPE_UPDATE) return 0;  // the staging area's placeholder
        const int32_t present = nvm_.find(e.type, e.ordinal, e.ext);
        // The item's bytes are written from the staged package itself (the check kept every record's data inside
        // it); only a patch builds new contents.
        size_t size = e.data_length;
        const uint8_t* data = size != 0 ? pkg_.data() + e.location : nullptr;
        std::vector<uint8_t> patched;
        uint32_t room = e.length;
        uint16_t attr = e.attr;
        switch (record.directive) {
        case DIRECTIVE_ALWAYS:
            break;
        case DIRECTIVE_REPLACE:
            if (present < 0) return 0;
            break;
        case DIRECTIVE_CREATE:
            if (present >= 0) return 0;
            break;
        case DIRECTIVE_REMOVE:
            if (present < 0) return 0;
            stop_point(e, nullptr, 0);
            if (nvm_.remove(static_cast<uint32_t>(present)) != 0) return INSTALL_NO_SPACE;
            mark_installed(outcome_, i);
            ++written_;
            return 0;
        case DIRECTIVE_PATCH: {
            // The patch overwrites the item's bytes from its start; the rest of the item stays.
            if (present < 0) return 0;
            const nvm_dir_entry& old = nvm_.entries()[static_cast<size_t>(present)];
            patched = nvm_.data_of(static_cast<uint32_t>(present));
            if (patched.size() < size) patched.resize(size);
            std::copy(data, data + size, patched.begin());
            data = patched.data();
            size = patched.size();
            room = std::max<uint32_t>(old.length, static_cast<uint32_t>(size));
            attr = old.attr;
            break;
        }
        default:
            return INSTALL_BAD_PACKAGE;
        }
        const uint32_t mark = boot_image_write_begins(adapter_.firmware, e.type, e.ordinal, e.ext);
        stop_point(e, data, size);
        const uint16_t written = nvm_.put_item(e.type, e.ordinal, e.ext, attr, room, data, size);
        boot_image_write_ended(adapter_.firmware, mark);
        if (written != 0) return INSTALL_NO_SPACE;
        finished_boot_images_ |= mark;
        note_mac_row(e, data, size);
        mark_installed(outcome_, i);
        activation_ = std::max(activation_, activation_of_item(e.type));
        ++written_;
        return 0;
    }

    // A function-configuration item sets its function's MAC address as the package says.
    void note_mac_row(const pkgkit::RecordEntry& e, const uint8_t* data, size_t size) {
        std::vector<uint8_t> mac;
        if (e.type == NVM_TYPE_FUNCCFG && carried_mac(std::vector<uint8_t>(data, data + size), mac))
            mac_rows_.push_back({{"function", e.ordinal}, {"mac", mac}});
    }

    // A power loss rule: half of the item reaches its new room, the directory still names the old item.
    void stop_point(const pkgkit::RecordEntry& e, const uint8_t* data, size_t size) {
        FaultRule stop;
        if (!take_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate", caller_.id, &stop)) return;
        if (size != 0) nvm_.put_item(e.type, e.ordinal, e.ext, e.attr, e.length, data, size, size / 2);
        std::_Exit(static_cast<int>(stop.error));
    }

    // The install log line, the directory switch with the install record, then the firmware state; a process
    // stopped after the switch has its record taken in by the next one (`recover_committed_install`).
    InstallOutcome finish(uint8_t result, bool log) {
        outcome_.result = result;
        FirmwareState& fw = adapter_.firmware;
        if (result != 0 && batching_) {
            // A failed install names none of the items it wrote: the old directory stays.
            nvm_.abandon_batch();
            batching_ = false;
            written_ = 0;
            outcome_.installed_items_0 = outcome_.installed_items_1 = 0;
        }
        // Whatever the outcome, the update area is erased once the firmware has read it.
        const int32_t staged = nvm_.find(NVM_TYPE_UPDATE, 0, 0);
        if (staged >= 0) nvm_.erase(static_cast<uint32_t>(staged));
        if (log)
            append_install_log(nvm_, install_log_line(firmware_clock(fw), description_, version_, written_, result == 0));
        json record = json::object();
        if (result == 0)
            record = {{"serial", fw.install_serial + 1}, {"version", version_}, {"activation", activation_},
                      {"mac_rows", mac_rows_}, {"finished_boot_images", finished_boot_images_}};
        if (batching_) nvm_.commit_batch("install", record);
        if (result == 0) {
            stop_point(pkgkit::RecordEntry(), nullptr, 0);
            take_install_record(adapter_, record);
        }
        fw.install = outcome_;
        persist_description(adapter_);
        return outcome_;
    }

    Adapter& adapter_;
    const Function& caller_;
    NvmImage nvm_;
    bool batching_ = false;
    std::vector<uint8_t> pkg_;
    std::vector<pkgkit::Record> records_;
    std::string description_, version_;
    uint32_t written_ = 0;
    uint8_t activation_ = 0;
    json mac_rows_ = json::array();
    uint32_t finished_boot_images_ = 0;  // boot images whose unfinished mark the switch settles
    InstallOutcome outcome_;
};

}  // namespace

uint8_t activation_of_item(uint16_t type) {
    if (type == NVM_TYPE_PCIEUCODE || type == NVM_TYPE_SBIIMAGE) return 3;
    return pkgkit::is_firmware_image(type) ? 1 : 0;
}

InstallOutcome install_staged_package(Adapter& adapter, const Function& caller) {
    return Installer(adapter, caller).run();
}

bool recover_committed_install(const std::string& machine_dir, Adapter& adapter) {
    NvmImage nvm(machine_dir, adapter);
    if (!nvm.load()) return false;
    const json record = nvm.record_newer_than("install", adapter.firmware.install_serial);
    if (record.empty()) return false;
    take_install_record(adapter, record);
    return true;
}

}  // namespace sim
