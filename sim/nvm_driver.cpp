// The driver's NVM directory and item methods, answered from the adapter's NVM image.
#include <cstdlib>

#include "sim/driver_call.h"
#include "sim/faults.h"
#include "sim/nvm_image.h"
#include "sim/wmi_driver.h"

namespace sim {

namespace {

// The adapter's NVM as it stands; a missing directory is an empty NVM.
NvmImage open_nvm(const Adapter& adapter) { return open_adapter_nvm(current_machine_dir(), adapter); }

bool get_directory_info(DriverCall& c) {
    const NvmImage nvm = open_nvm(c.adapter);
    c.out.set_number("num_dir_entries", static_cast<uint32_t>(nvm.entries().size()));
    c.out.set_number("dir_entry_length", c.adapter.nvm_entry_length);
    return true;
}

bool get_directory_entries(DriverCall& c) {
    const NvmImage nvm = open_nvm(c.adapter);
    std::vector<uint8_t> bytes = nvm.directory_bytes(c.adapter.nvm_entry_length);
    const uint32_t room = c.in->number("length");
    if (bytes.size() > room) bytes.resize(room);
    c.out.set_bytes("buffer", bytes);
    return true;
}

bool read_item(DriverCall& c) {
    const NvmImage nvm = open_nvm(c.adapter);
    std::vector<uint8_t> bytes;
    const uint16_t code = nvm.read(c.in->number("dir_index"), c.in->number("offset"), c.in->number("length"), bytes);
    if (code != 0) return c.fail(code);
    c.out.set_bytes("buffer", bytes);
    return true;
}

bool create_item(DriverCall& c) {
    const uint32_t type = c.in->number("dir_type"), room = c.in->number("dir_item_length");
    // Type 0 marks a deleted entry and no item type lies above the last the firmware knows; an item has room.
    if (type == NVM_TYPE_UNUSED || type > NVM_TYPE_LAST_NAMED || room == 0)
        return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    NvmImage nvm = open_nvm(c.adapter);
    uint32_t index = 0;
    const uint16_t code = nvm.create(static_cast<uint16_t>(type), static_cast<uint16_t>(c.in->number("dir_ordinal")),
                                     static_cast<uint16_t>(c.in->number("dir_ext")),
                                     static_cast<uint16_t>(c.in->number("dir_attr")), room, index);
    if (code != 0) return c.fail(code);
    c.out.set_number("dir_index", index);
    return true;
}

// The most one Modify call carries.
constexpr uint32_t MODIFY_PIECE_MAX = 65536;

bool modify_item(DriverCall& c) {
    const std::vector<uint8_t> data = c.in->bytes("buffer");
    const uint32_t length = c.in->number("length");
    // The length must say how many bytes the buffer holds, and a piece is at most 64 KiB.
    if (length != data.size() || length == 0 || length > MODIFY_PIECE_MAX)
        return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    NvmImage nvm = open_nvm(c.adapter);
    const uint32_t index = c.in->number("dir_index"), offset = c.in->number("offset");
    FaultRule stop;
    if (take_fault("process.stop", "HLVN_NVRAMAccess.Modify", c.function.id, &stop)) {
        // Power lost in the middle of the piece: half of it reaches the flash, the directory stays as it was.
        nvm.write_cut(index, offset, data, data.size() / 2);
        std::_Exit(static_cast<int>(stop.error));
    }
    const uint16_t code = nvm.write(index, offset, data);
    return code == 0 || c.fail(code);
}

bool flush_nvm(DriverCall& c) {
    ++c.adapter.firmware.flush_count;
    persist_description(c.adapter);
    return true;
}

}  // namespace

const DriverMethodTable& nvm_driver_methods() {
    static const DriverMethodTable table = {
        {"HLVN_NVRAMAccess.GetDirectoryInfo", get_directory_info},
        {"HLVN_NVRAMAccess.GetDirectoryEntries", get_directory_entries},
        {"HLVN_NVRAMAccess.Read", read_item},
        {"HLVN_NVRAMAccess.Create", create_item},
        {"HLVN_NVRAMAccess.Modify", modify_item},
        {"HLVN_NVRAMAccess.FlushNvm", flush_nvm},
    };
    return table;
}

}  // namespace sim
