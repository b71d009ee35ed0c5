// The driver's option, firmware status, reset, health, image-sync, factory-default, clock, install and function
// configuration methods, answered from the adapter's option store and firmware state.
#include "sim/boot_images.h"
#include "sim/driver_call.h"
#include "sim/faults.h"
#include "sim/install_engine.h"
#include "sim/reset_machine.h"
#include "sim/option_store.h"
#include "sim/wmi_driver.h"

namespace sim {

namespace {

void option_selector(const DriverCall& c, uint16_t& num, uint16_t& dims, uint16_t index[4]) {
    num = static_cast<uint16_t>(c.in->number("option_num"));
    dims = static_cast<uint16_t>(c.in->number("dimensions"));
    for (int i = 0; i < 4; ++i) index[i] = static_cast<uint16_t>(c.in->number("index_" + std::to_string(i)));
}

size_t option_bytes(const DriverCall& c) {
    const size_t bytes = (c.in->number("length") + 7) / 8;
    return bytes != 0 ? bytes : 1;
}

bool option_known(const Adapter& adapter, uint16_t num) {
    for (const OptionValue& o : adapter.options)
        if (o.num == num) return true;
    return false;
}

// The stored option, or false with the firmware's error: 0xFFFF for an option number it does not know, "not
// found" for an index or dimension that the option does not have.
bool find_stored_option(DriverCall& c, OptionValue*& found) {
    uint16_t num, dims, index[4];
    option_selector(c, num, dims, index);
    found = find_option(c.adapter, num, dims, index);
    if (found != nullptr) return true;
    return c.fail(option_known(c.adapter, num) ? DRIVER_ERROR_NOT_FOUND : DRIVER_ERROR_OPTION_UNSUPPORTED);
}

// Answers the option at its own width: the stored bytes, never fewer than one.
bool get_nvm_opt(DriverCall& c) {
    OptionValue* o = nullptr;
    if (!find_stored_option(c, o)) return false;
    std::vector<uint8_t> value = o->value;
    if (value.empty()) value.resize(1, 0);
    c.out.set_bytes("out_buff", value);
    return true;
}

// Takes as many bytes of `in_buff` as the option is wide; the rest of the buffer is not looked at.
bool set_nvm_opt(DriverCall& c) {
    OptionValue* o = nullptr;
    if (!find_stored_option(c, o)) return false;
    const std::vector<uint8_t> sent = c.in->bytes("in_buff");
    const size_t width = o->value.empty() ? option_bytes(c) : o->value.size();
    if (sent.size() < width) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    o->value.assign(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(width));
    persist_description(c.adapter);
    return true;
}

bool valid_processor_type(uint32_t type) { return type <= 3 || type == 6; }

bool query_fw_status(DriverCall& c) {
    if (!valid_processor_type(c.in->number("processor_type"))) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    c.out.set_number("reset_type", c.adapter.firmware.pending_reset_type);
    return true;
}

// The stored health bits, the mismatch bits of the boot images, and the bits a `firmware.health` rule adds.
bool get_fw_health_status(DriverCall& c) {
    const NvmImage nvm = open_adapter_nvm(current_machine_dir(), c.adapter);
    uint32_t word = c.adapter.firmware.health_status | boot_image_mismatch_bits(nvm, c.adapter.firmware);
    FaultRule rule;
    if (take_fault("firmware.health", "", c.function.id, &rule)) word |= rule.value;
    c.out.set_number("FwHealthStatus", word);
    return true;
}

bool sync_fw_images(DriverCall& c) {
    FirmwareState& fw = c.adapter.firmware;
    NvmImage nvm = open_adapter_nvm(current_machine_dir(), c.adapter);
    const uint16_t code = sync_boot_images(nvm, fw);
    persist_description(c.adapter);
    if (code != 0) return c.fail(code);
    c.out.set_number("sync_status", fw.sync_status);
    return true;
}

bool factory_defaults(DriverCall& c) {
    restore_factory_options(c.adapter);
    persist_description(c.adapter);
    c.out.set_number("result", 1);
    return true;
}

// A calendar time the firmware clock can hold: a date from 1970 on that exists, hours, minutes and seconds of
// a day (a leap second allowed).
bool valid_clock_time(const FirmwareTime& t) {
    static const uint8_t days_in_month[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month[t.month - 1]) return false;
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.month == 2 && t.day == 29 && !leap) return false;
    return t.hour <= 23 && t.minute <= 59 && t.second <= 60;
}

bool set_fw_time(DriverCall& c) {
    FirmwareTime t;
    t.set = true;
    t.time_zone = static_cast<uint16_t>(c.in->number("time_zone"));
    t.year = static_cast<uint16_t>(c.in->number("year"));
    t.month = static_cast<uint8_t>(c.in->number("month"));
    t.day = static_cast<uint8_t>(c.in->number("day"));
    t.hour = static_cast<uint8_t>(c.in->number("hour"));
    t.minute = static_cast<uint8_t>(c.in->number("minute"));
    t.second = static_cast<uint8_t>(c.in->number("second"));
    t.millisecond = static_cast<uint8_t>(c.in->number("millisecond"));
    if (!valid_clock_time(t)) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    c.adapter.firmware.time = t;
    persist_description(c.adapter);
    return true;
}

// The one install type the tool's installs use: the normal install of the staged package.
constexpr uint32_t INSTALL_TYPE_NORMAL = 0;

// Installs the staged package and answers the outcome.
bool install_update(DriverCall& c) {
    if (c.in->number("install_type") != INSTALL_TYPE_NORMAL) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const InstallOutcome o = install_staged_package(c.adapter, c.function);
    c.out.set_number("result", o.result);
    c.out.set_number("problem_item", o.problem_item);
    c.out.set_number("reset_required", o.reset_required);
    c.out.set_number("installed_items_0", o.installed_items_0);
    c.out.set_number("installed_items_1", o.installed_items_1);
    return true;
}

bool func_qcfg(DriverCall& c) {
    c.out.set_number("length", static_cast<uint32_t>(c.function.func_qcfg.size()));
    c.out.set_bytes("buffer", c.function.func_qcfg);
    return true;
}

}  // namespace

const DriverMethodTable& firmware_driver_methods() {
    static const DriverMethodTable table = {
        {"HLVN_NVRAMAccess.GetNvmOpt", get_nvm_opt},
        {"HLVN_NVRAMAccess.SetNvmOpt", set_nvm_opt},
        {"HLVN_NVRAMAccess.QueryFwStatus", query_fw_status},
        {"HLVN_NVRAMAccess.GetFwHealthStatus", get_fw_health_status},
        {"HLVN_NVRAMAccess.SyncFwImages", sync_fw_images},
        {"HLVN_NVRAMAccess.FactoryDefaults", factory_defaults},
        {"HLVN_NVRAMAccess.InstallUpdate", install_update},
        {"HLVN_FWTime.SetFwTime", set_fw_time},
        {"HLVN_FuncInfo.FuncQCfg", func_qcfg},
    };
    return table;
}

}  // namespace sim
