// HLVN_LivePatch.LivePatch: a patch image loaded into a firmware and made active at once ("update"). The
// firmware keeps the patch in NVM and active (what request 0x00BE reports) and logs it in the install log.
#include <cstdio>

#include "image/image_check.h"
#include "sim/driver_call.h"
#include "sim/install_log.h"
#include "sim/reset_machine.h"
#include "sim/wmi_driver.h"

namespace sim {

namespace {

// The firmware's own answers of the live-patch operation.
constexpr uint16_t LIVE_PATCH_NOT_SUPPORTED = 3;
constexpr uint16_t LIVE_PATCH_AUTHENTICATION_FAILED = 6;
constexpr uint16_t LIVE_PATCH_SIZE_INCOMPATIBLE = 8;
constexpr uint16_t LIVE_PATCH_ALREADY_PATCHED = 9;
constexpr uint32_t LIVE_PATCH_MAX_SIZE = 0x100000;

bool live_patch(DriverCall& c) {
    if (!firmware_answers(c.adapter, c.function)) return c.fail(DRIVER_ERROR_BUSY);
    const uint32_t target = c.in->number("fw_target");
    if (c.in->number("opcode") != 1 || c.in->number("load_type") != 2 || target < 1 || target > 2)
        return c.fail(LIVE_PATCH_NOT_SUPPORTED);
    const std::vector<uint8_t> data = c.in->bytes("data");
    const uint32_t length = c.in->number("data_length");
    if (length == 0 || length != data.size() || length > LIVE_PATCH_MAX_SIZE)
        return c.fail(LIVE_PATCH_SIZE_INCOMPATIBLE);
    // A patch is a signed image: with a trailer, or with a header.
    if (qrelnvmVerifyImage(data.data(), data.size()) != 0 && qrelnvmVerifyBinImage(data.data(), data.size()) != 0)
        return c.fail(LIVE_PATCH_AUTHENTICATION_FAILED);
    FirmwareState& fw = c.adapter.firmware;
    if (fw.live_patch[target] & 2) return c.fail(LIVE_PATCH_ALREADY_PATCHED);
    fw.live_patch[target] = 3;  // in NVM and active
    char version[32];
    std::snprintf(version, sizeof version, "%u.%u.%u.%u", fw.fw_version[0], fw.fw_version[1], fw.fw_version[2],
                  fw.fw_version[3]);
    NvmImage nvm = open_adapter_nvm(current_machine_dir(), c.adapter);
    append_install_log(nvm, install_log_line(fw.time, target == 1 ? "Common Firmware Live Patch"
                                                                   : "Secure Firmware Live Patch",
                                             version, 1, true));
    persist_description(c.adapter);
    return true;
}

}  // namespace

const DriverMethodTable& live_patch_driver_methods() {
    static const DriverMethodTable table = {{"HLVN_LivePatch.LivePatch", live_patch}};
    return table;
}

}  // namespace sim
