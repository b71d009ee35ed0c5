#include "sim/reset_machine.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "sim/driver_call.h"
#include "sim/faults.h"
#include "sim/live_patch.h"
#include "sim/process_state.h"
#include "sim/wmi_driver.h"

namespace sim {

namespace {

constexpr uint32_t VERSION_ANSWER_LENGTH = 192;

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

const ResetTimeline* timeline_of(const Adapter& adapter) {
    const auto it = process_state().resets.find(adapter.id);
    return it != process_state().resets.end() ? &it->second : nullptr;
}

uint64_t now_ms() { return platform::clock_ms(); }

// "a.b.c.d" as four numbers (each cut to a byte); missing parts are 0.
void version_numbers(const std::string& text, uint8_t out[4]) {
    unsigned n[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &n[0], &n[1], &n[2], &n[3]);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::min(n[i], 255u));
}

// ResetFw: processor 6, reset type 1; flag 1 is the hot reset the tool waits for, flag 0 a plain reset.
bool reset_fw(DriverCall& c) {
    if (c.in->number("processor_type") != 6 || c.in->number("reset_type") != 1)
        return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    FirmwareState& fw = c.adapter.firmware;
    const uint32_t flag = c.in->number("reset_flag");
    fw.last_reset_flag = flag;
    ResetTimeline t;
    t.counter_before = fw.reset_count;
    FaultRule rule;
    if (take_fault("firmware.reset", "counter", c.function.id, &rule)) {
        if (rule.has_value) fw.reset_count = rule.value;  // the counter reads this after the reset
    } else if (++fw.reset_count == 0) {
        fw.reset_count = 1;  // the counter never reads 0 after a reset
    }
    if (flag != 0) {
        t.up_at_ms = now_ms() + fw.reset_down_ms;
        for (const Function& f : current_machine().functions) {
            if (f.adapter != c.adapter.id) continue;
            if (take_fault("firmware.reset", "function", f.id)) t.lost_functions.push_back(f.id);
            if (take_fault("firmware.reset", "vfs", f.id)) t.lost_vfs.push_back(f.id);
        }
        process_state().resets[c.adapter.id] = t;
    }
    activate_pending(c.adapter, 1);
    restart_firmware(c.adapter.firmware);
    persist_description();
    // A busy answer from a firmware that resets all the same.
    if (take_fault("firmware.reset", "busy", c.function.id)) return c.fail(DRIVER_ERROR_BUSY);
    return true;
}

// The firmware's version block: bytes 12-15 the running version, u32 at 24 the security flags, the packed
// version at 112-115 and the valid bit at 175.
bool coredump_ver_get(DriverCall& c) {
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const FirmwareState& fw = c.adapter.firmware;
    std::vector<uint8_t> block(VERSION_ANSWER_LENGTH, 0);
    for (int i = 0; i < 4; ++i) block[12 + i] = fw.fw_version[i];
    for (int i = 0; i < 4; ++i) block[24 + i] = static_cast<uint8_t>(fw.version_flags >> (8 * i));
    block[112] = fw.fw_version[0];
    block[114] = fw.fw_version[1];
    block[115] = fw.fw_version[2];
    block[175] = 1;
    c.out.set_number("length", VERSION_ANSWER_LENGTH);
    c.out.set_bytes("buffer", block);
    return true;
}

}  // namespace

void activate_pending(Adapter& adapter, uint8_t kind) {
    FirmwareState& fw = adapter.firmware;
    if (fw.pending_activation != 0 && fw.pending_activation <= kind) {
        fw.active_package_version = fw.pending_package_version;
        version_numbers(fw.active_package_version, fw.fw_version);
        fw.pending_package_version.clear();
        fw.pending_activation = 0;
    }
    if (fw.pending_reset_type != 0 && fw.pending_reset_type <= kind) fw.pending_reset_type = 0;
}

void restart_firmware(FirmwareState& fw) {
    // Boot images whose primary was left unfinished boot from their secondary; the others from the primary.
    fw.health_status = (fw.health_status & ~HEALTH_BOOTED_SECONDARY_BITS) | fw.interrupted_boot_images;
    drop_running_live_patches(fw);
}

void reboot_machine(Machine& machine, bool cold) {
    for (Adapter& a : machine.adapters) {
        activate_pending(a, cold ? 3 : 2);
        restart_firmware(a.firmware);
    }
    process_state().resets.clear();
}

bool firmware_answers(const Adapter& adapter, const Function& function) {
    const ResetTimeline* t = timeline_of(adapter);
    if (t == nullptr) return true;
    if (contains(t->lost_functions, function.id)) return false;
    return now_ms() >= t->up_at_ms + function.firmware.ver_get_delay_ms;
}

uint32_t reset_counter_now(const Adapter& adapter) {
    const ResetTimeline* t = timeline_of(adapter);
    if (t != nullptr && now_ms() < t->up_at_ms) return t->counter_before;
    return adapter.firmware.reset_count;
}

uint16_t registered_vfs_now(const Adapter& adapter, const Function& function) {
    const ResetTimeline* t = timeline_of(adapter);
    if (t == nullptr) return function.firmware.registered_vfs;
    if (contains(t->lost_vfs, function.id) || now_ms() < t->up_at_ms + adapter.firmware.vf_return_ms) return 0;
    return function.firmware.registered_vfs;
}

const DriverMethodTable& reset_driver_methods() {
    static const DriverMethodTable table = {
        {"HLVN_NVRAMAccess.ResetFw", reset_fw},
        {"HLVN_FwCoredump.CoredumpVerGet", coredump_ver_get},
    };
    return table;
}

}  // namespace sim
