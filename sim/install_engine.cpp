#include "sim/install_engine.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "image/package_reader.h"
#include "image/package_verify.h"
#include "platform/clock.h"
#include "sim/boot_images.h"
#include "sim/faults.h"
#include "sim/install_log.h"
#include "sim/nvm_image.h"

namespace sim {

namespace {

constexpr uint8_t ACTIVATION_REBOOT = 2;

std::string text_prop(const uint8_t* pkg, size_t len, uint32_t type) {
    char text[256] = {};
    const int32_t n = qrelnvmGetProp(pkg, len, type, text, sizeof text - 1);
    return n > 0 ? std::string(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1)).c_str()
                 : std::string();
}

// The firmware clock as SetFwTime set it, else the machine's time in UTC.
FirmwareTime install_time(const FirmwareState& fw) {
    if (fw.time.set) return fw.time;
    FirmwareTime t;
    const time_t now = platform::time_now();
    struct tm utc {};
    gmtime_r(&now, &utc);
    t.year = static_cast<uint16_t>(utc.tm_year + 1900);
    t.month = static_cast<uint8_t>(utc.tm_mon + 1);
    t.day = static_cast<uint8_t>(utc.tm_mday);
    t.hour = static_cast<uint8_t>(utc.tm_hour);
    t.minute = static_cast<uint8_t>(utc.tm_min);
    t.second = static_cast<uint8_t>(utc.tm_sec);
    return t;
}

void mark_installed(InstallOutcome& o, size_t index) {
    if (index < 32)
        o.installed_items_0 |= 1u << index;
    else if (index < 64)
        o.installed_items_1 |= 1u << (index - 32);
}

class Installer {
public:
    Installer(Adapter& adapter, const Function& caller)
        : adapter_(adapter), caller_(caller), nvm_(open_adapter_nvm(current_machine_dir(), adapter)) {}

    InstallOutcome run() {
        outcome_.problem_item = INSTALL_NO_ITEM;
        if (!load_staged()) return finish(INSTALL_BAD_PACKAGE, false);
        description_ = text_prop(pkg_.data(), pkg_.size(), 1);
        version_ = text_prop(pkg_.data(), pkg_.size(), 9);
        FaultRule forced;
        if (take_fault("firmware.install", "", caller_.id, &forced)) {
            outcome_.problem_item = forced.has_value ? static_cast<uint8_t>(forced.value) : INSTALL_NO_ITEM;
            return finish(static_cast<uint8_t>(forced.error), true);
        }
        uint8_t activation = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const uint8_t result = apply(i, activation);
            if (result != 0) {
                outcome_.problem_item = static_cast<uint8_t>(i);
                return finish(result, true);
            }
        }
        FirmwareState& fw = adapter_.firmware;
        if (fw.install_reset_type != 0) activation = fw.install_reset_type;
        if (activation == 0) activation = ACTIVATION_REBOOT;
        fw.pending_package_version = version_;
        fw.pending_activation = std::max(fw.pending_activation, activation);
        fw.pending_reset_type = std::max(fw.pending_reset_type, activation);
        outcome_.reset_required = 1;
        return finish(0, true);
    }

private:
    // The staged bytes, cut to the package they hold, checked; false when there is none or it is unsound.
    bool load_staged() {
        const int32_t index = nvm_.find(NVM_TYPE_UPDATE, 0, 0);
        if (index < 0) return false;
        std::vector<uint8_t> staged = nvm_.data_of(static_cast<uint32_t>(index));
        const size_t length = staged_package_length(staged.data(), staged.size());
        int32_t bad_item = -1;
        // The derived length first; a package with a trailer of its own length may need the whole area.
        bool sound = length != 0 && qrelnvmVerifyPkg(staged.data(), length, &bad_item) == 0;
        if (sound) {
            staged.resize(length);
        } else if (!staged.empty() && qrelnvmVerifyPkg(staged.data(), staged.size(), nullptr) == 0) {
            sound = true;
        }
        if (!sound) {
            if (bad_item >= 0) outcome_.problem_item = static_cast<uint8_t>(bad_item);
            return false;
        }
        pkg_ = std::move(staged);
        uint32_t count = 0;
        if (qrelnvmGetPkgItemCount(pkg_.data(), pkg_.size(), &count) != 0) return false;
        items_.resize(count);
        return count == 0 || qrelnvmGetPkgItems(pkg_.data(), pkg_.size(), count, items_.data()) == int32_t(count);
    }

    // One item by its directive: 0, or the result that ends the install.
    uint8_t apply(size_t i, uint8_t& activation) {
        const manifest_item& item = items_[i];
        const nvm_dir_entry& e = item.entry;
        if (e.type == NVM_TYPE_UPDATE) return 0;  // the staging area's placeholder
        const int32_t present = nvm_.find(e.type, e.ordinal, e.ext);
        // The item's bytes are written from the staged package itself; only a patch builds new contents.
        const uint8_t* data = pkg_.data() + e.location;
        size_t size = e.data_length;
        std::vector<uint8_t> patched;
        uint32_t room = e.length;
        uint16_t attr = e.attr;
        switch (item.directive) {
        case ITEM_DIRECTIVE_ALWAYS_INSTALL:
            break;
        case ITEM_DIRECTIVE_REPLACE_IF_PRESENT:
            if (present < 0) return 0;
            break;
        case ITEM_DIRECTIVE_CREATE_IF_ABSENT:
            if (present >= 0) return 0;
            break;
        case ITEM_DIRECTIVE_REMOVE_IF_PRESENT:
            if (present < 0) return 0;
            stop_point(e, nullptr, 0);
            if (nvm_.remove(static_cast<uint32_t>(present)) != 0) return INSTALL_NO_SPACE;
            mark_installed(outcome_, i);
            ++written_;
            return 0;
        case ITEM_DIRECTIVE_PATCH_IF_PRESENT: {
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
        mark_installed(outcome_, i);
        activation = std::max(activation, activation_of_item(e.type));
        ++written_;
        return 0;
    }

    // A power loss rule: half of the item reaches its new room, the directory still names the old item.
    void stop_point(const nvm_dir_entry& e, const uint8_t* data, size_t size) {
        FaultRule stop;
        if (!take_fault("process.stop", "HLVN_NVRAMAccess.InstallUpdate", caller_.id, &stop)) return;
        if (size != 0) nvm_.put_item(e.type, e.ordinal, e.ext, e.attr, e.length, data, size, size / 2);
        std::_Exit(static_cast<int>(stop.error));
    }

    InstallOutcome finish(uint8_t result, bool log) {
        outcome_.result = result;
        FirmwareState& fw = adapter_.firmware;
        if (log)
            append_install_log(nvm_, install_log_line(install_time(fw), description_, version_, written_, result == 0));
        fw.install = outcome_;
        persist_description(adapter_);
        return outcome_;
    }

    Adapter& adapter_;
    const Function& caller_;
    NvmImage nvm_;
    std::vector<uint8_t> pkg_;
    std::vector<manifest_item> items_;
    std::string description_, version_;
    uint32_t written_ = 0;
    InstallOutcome outcome_;
};

}  // namespace

size_t staged_package_length(const uint8_t* staged, size_t size) {
    pkg_header h;
    manifest_header m;
    if (qrelnvmGetPkgHeader(staged, size, &h) != 0 || qrelnvmGetManifest(staged, size, &m) != 0) return 0;
    const uint64_t record = uint64_t(m.part_one) + m.part_two;
    uint64_t end = uint64_t(h.prop_end) + m.first_offset + record * m.count;
    if (end + h.trailer_length > size) return 0;
    std::vector<manifest_item> items(m.count);
    if (m.count != 0 && qrelnvmGetPkgItems(staged, size, m.count, items.data()) != int32_t(m.count)) return 0;
    for (const manifest_item& item : items)
        if (item.entry.data_length != 0)
            end = std::max<uint64_t>(end, uint64_t(item.entry.location) + item.entry.data_length);
    end = (end + 3) / 4 * 4 + h.trailer_length;
    return end <= size ? static_cast<size_t>(end) : 0;
}

uint8_t activation_of_item(uint16_t type) {
    if (type == NVM_TYPE_PCIEUCODE || type == NVM_TYPE_SBIIMAGE) return 3;
    return is_firmware_image_type(type) ? 1 : 0;
}

InstallOutcome install_staged_package(Adapter& adapter, const Function& caller) {
    return Installer(adapter, caller).run();
}

}  // namespace sim
