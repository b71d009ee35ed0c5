// HLVN_LivePatch.LivePatch and the live-patch requests 0x00BE and 0x00BF. "update" (LivePatch, load type 2)
// runs a patch image handed over with the call without putting it in NVM (its install-log line and the running
// patch are one committed operation); "activate" runs the patch in NVM,
// "deactivate" stops the running one. The firmware refuses (as the driver's error of LivePatch, in the reply of
// 0x00BF): 3 a target or operation it does not have, 4 no patch
// in NVM, 5 nothing running, 6 an image that fails authentication, 7 a patch for another firmware, 8 a size it
// cannot take, 9 a second patch while one runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pkgkit/verify.h"
#include "sim/faults.h"
#include "sim/install_log.h"
#include "sim/live_patch.h"
#include "sim/reset_machine.h"
#include "sim/wmi_driver.h"

using nlohmann::json;

namespace sim {

namespace {

constexpr uint16_t LIVE_PATCH_NOT_SUPPORTED = 3;
constexpr uint16_t LIVE_PATCH_NOT_IN_NVM = 4;
constexpr uint16_t LIVE_PATCH_NOT_RUNNING = 5;
constexpr uint16_t LIVE_PATCH_AUTHENTICATION_FAILED = 6;
constexpr uint16_t LIVE_PATCH_HEADER_MISMATCH = 7;
constexpr uint16_t LIVE_PATCH_SIZE_INCOMPATIBLE = 8;
constexpr uint16_t LIVE_PATCH_ALREADY_PATCHED = 9;
constexpr uint32_t LIVE_PATCH_MAX_SIZE = 0x100000;
const char* const LIVE_PATCH_RECORD = "live_patch";  // the NVM directory's record of the last patch loaded

// The target's state, or null when the adapter has no such firmware.
LivePatchTarget* patch_target(Adapter& adapter, uint32_t target) {
    if (target < 1 || target > 2) return nullptr;
    LivePatchTarget& t = adapter.firmware.live_patches[target];
    return t.nvm_type != 0 ? &t : nullptr;
}

// The target's patch in NVM (empty when there is none).
std::vector<uint8_t> nvm_patch(const Adapter& adapter, const LivePatchTarget& t) {
    const NvmImage nvm = open_adapter_nvm(current_machine_dir(), adapter);
    const int32_t index = nvm.find(t.nvm_type, 0, 0);
    return index >= 0 ? nvm.data_of(static_cast<uint32_t>(index)) : std::vector<uint8_t>();
}

// 0 and the patch's version, or the refusal of the image for the target.
uint16_t check_patch(const LivePatchTarget& t, const std::vector<uint8_t>& image, std::string& version) {
    if (image.empty() || image.size() > LIVE_PATCH_MAX_SIZE) return LIVE_PATCH_SIZE_INCOMPATIBLE;
    if (!live_patch_authentic(image)) return LIVE_PATCH_AUTHENTICATION_FAILED;
    LivePatchTrailer trailer;
    if (!read_live_patch_trailer(image, trailer) || trailer.patch_type != t.nvm_type)
        return LIVE_PATCH_HEADER_MISMATCH;
    version = trailer.version;
    return 0;
}

// What a patch load committed to NVM, taken into the firmware state: the patch runs.
void take_live_patch_record(Adapter& adapter, const json& record) {
    FirmwareState& fw = adapter.firmware;
    fw.live_patch_serial = record.value("serial", uint32_t(0));
    const uint32_t target = record.value("target", uint32_t(0));
    if (target >= 1 && target <= 2) {
        fw.live_patches[target].active = true;
        fw.live_patches[target].active_version = record.value("version", std::string());
    }
}

// A power loss rule, at two points of a load: once the log line is written into its new room, and once the
// directory switch has named it.
void stop_point(const DriverCall& c) {
    FaultRule stop;
    if (take_fault("process.stop", "HLVN_LivePatch.LivePatch", c.function.id, &stop))
        std::_Exit(static_cast<int>(stop.error));
}

void put_text(std::vector<uint8_t>& resp, size_t at, const std::string& text) {
    const size_t n = std::min(text.size(), LIVE_PATCH_VERSION_ROOM - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), resp.begin() + static_cast<std::ptrdiff_t>(at));
}

bool live_patch(DriverCall& c) {
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const uint32_t target_number = c.in->number("fw_target");
    LivePatchTarget* t = patch_target(c.adapter, target_number);
    if (c.in->number("opcode") != 1 || c.in->number("load_type") != 2 || t == nullptr)
        return c.fail(LIVE_PATCH_NOT_SUPPORTED);
    if (t->active) return c.fail(LIVE_PATCH_ALREADY_PATCHED);
    const std::vector<uint8_t> data = c.in->bytes("data");
    if (c.in->number("data_length") != data.size()) return c.fail(LIVE_PATCH_SIZE_INCOMPATIBLE);
    std::string version;
    const uint16_t refusal = check_patch(*t, data, version);
    if (refusal != 0) return c.fail(refusal);
    // The log line and the record of the running patch are named by one directory switch; a process stopped
    // after it has the record taken in by the next one (`recover_committed_live_patch`).
    NvmImage nvm = open_adapter_nvm(current_machine_dir(), c.adapter);
    const char* kind = t->nvm_type == NVM_TYPE_SRTLIVEPATCH   ? "Secure Firmware Live Patch"
                       : t->nvm_type == NVM_TYPE_CRTLIVEPATCH ? "Common Firmware Live Patch"
                                                              : "Zunta Firmware Live Patch";
    nvm.begin_batch();
    append_install_log(nvm, install_log_line(firmware_clock(c.adapter.firmware), kind, version, 1, true));
    stop_point(c);
    const json record = {
        {"serial", c.adapter.firmware.live_patch_serial + 1}, {"target", target_number}, {"version", version}};
    // A directory that cannot be written names neither the line nor the patch: the call fails with nothing running.
    const uint16_t committed = nvm.commit_batch(LIVE_PATCH_RECORD, record);
    if (committed != 0) return c.fail(committed);
    stop_point(c);
    take_live_patch_record(c.adapter, record);
    persist_description(c.adapter);
    return true;
}

}  // namespace

bool live_patch_authentic(const std::vector<uint8_t>& image) {
    return pkgkit::verify_trailer_image(image.data(), image.size());
}

bool answer_live_patch_query(DriverCall& c, const std::vector<uint8_t>& req, std::vector<uint8_t>& resp) {
    const LivePatchTarget* t = patch_target(c.adapter, req[16]);
    if (t == nullptr) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    const std::vector<uint8_t> stored = nvm_patch(c.adapter, *t);
    LivePatchTrailer trailer;
    if (!stored.empty()) {
        resp[LIVE_PATCH_FLAGS_AT] |= 0x01;
        if (read_live_patch_trailer(stored, trailer)) put_text(resp, LIVE_PATCH_NVM_VERSION_AT, trailer.version);
    }
    if (t->active) {
        resp[LIVE_PATCH_FLAGS_AT] |= 0x02;
        put_text(resp, LIVE_PATCH_ACTIVE_VERSION_AT, t->active_version);
    }
    return true;
}

namespace {
// 0 when the operation was carried out, else the firmware's refusal.
uint16_t run_live_patch_operation(DriverCall& c, uint8_t op, uint32_t target) {
    LivePatchTarget* t = patch_target(c.adapter, target);
    if (t == nullptr || (op != 1 && op != 2)) return LIVE_PATCH_NOT_SUPPORTED;
    if (op == 2) {
        if (!t->active) return LIVE_PATCH_NOT_RUNNING;
        t->active = false;
        t->active_version.clear();
    } else {
        const std::vector<uint8_t> stored = nvm_patch(c.adapter, *t);
        if (stored.empty()) return LIVE_PATCH_NOT_IN_NVM;
        if (t->active) return LIVE_PATCH_ALREADY_PATCHED;
        std::string version;
        const uint16_t refusal = check_patch(*t, stored, version);
        if (refusal != 0) return refusal;
        t->active = true;
        t->active_version = version;
    }
    persist_description(c.adapter);
    return 0;
}
}  // namespace

void answer_live_patch_operation(DriverCall& c, const std::vector<uint8_t>& req, std::vector<uint8_t>& resp) {
    const uint16_t refusal = run_live_patch_operation(c, req[16], req[17]);
    if (refusal == 0) return;
    resp[0] = static_cast<uint8_t>(LIVE_PATCH_REPLY_REFUSED);
    resp[1] = static_cast<uint8_t>(LIVE_PATCH_REPLY_REFUSED >> 8);
    resp[LIVE_PATCH_COMMAND_ERROR_AT] = static_cast<uint8_t>(refusal);
}

bool recover_committed_live_patch(const std::string& machine_dir, Adapter& adapter) {
    NvmImage nvm(machine_dir, adapter);
    if (!nvm.load()) return false;
    const json record = nvm.record_newer_than(LIVE_PATCH_RECORD, adapter.firmware.live_patch_serial);
    if (record.empty()) return false;
    take_live_patch_record(adapter, record);
    return true;
}

void drop_running_live_patches(FirmwareState& state) {
    for (LivePatchTarget& t : state.live_patches) {
        t.active = false;
        t.active_version.clear();
    }
}

const DriverMethodTable& live_patch_driver_methods() {
    static const DriverMethodTable table = {{"HLVN_LivePatch.LivePatch", live_patch}};
    return table;
}

}  // namespace sim
