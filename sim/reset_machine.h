// The firmware's resets on the machine's clock: a hot reset takes the firmware down for a while (its functions do
// not answer the version query, the reset counter keeps its old value, virtual functions are gone), then each
// function answers again after its own delay and the virtual functions come back. Resets, reboots and cold boots
// activate what an install left pending.
#pragma once

#include <cstdint>

#include "sim/machine.h"

namespace sim {

// Makes the pending package active when a reset of kind `kind` (1 device reset, 2 reboot, 3 cold boot; each
// also does what the smaller ones do) activates it, and clears the pending reset type it satisfies.
void activate_pending(Adapter& adapter, uint8_t kind);
// What every restart of the firmware (reset, reboot, cold boot) does: it boots each boot image from its
// primary, or from its secondary when an install left the primary unfinished, and no live patch runs.
void restart_firmware(FirmwareState& firmware);
// What the control program's reboot (cold: cold boot) does to every adapter. The caller persists the machine.
void reboot_machine(Machine& machine, bool cold);

// Whether the function's firmware answers requests now (false while a hot reset keeps it down).
bool firmware_answers(const Adapter& adapter, const Function& function);
// HLVN_FwResetState.fw_reset_cnt as it reads now.
uint32_t reset_counter_now(const Adapter& adapter);
// The function's registered virtual-function count as the firmware reports it now.
uint16_t registered_vfs_now(const Adapter& adapter, const Function& function);

}  // namespace sim
