// One method call as the driver's handlers see it, and the handler tables of each topic.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/machine.h"
#include "sim/wmi_object.h"

namespace sim {

struct DriverCall {
    Function& function;
    Adapter& adapter;
    const SimObject* in;  // never null: a method without in-parameters gets an empty object
    SimObject& out;
    uint16_t& error;

    bool fail(uint16_t code) {
        error = code;
        return false;
    }
};

using DriverMethod = bool (*)(DriverCall&);
using DriverMethodTable = std::map<std::string, DriverMethod>;  // by "Class.Method"

// HLVN_NVRAMAccess directory and item methods, FlushNvm.
const DriverMethodTable& nvm_driver_methods();
// ResetFw and the version query (CoredumpVerGet), which follow the reset state machine.
const DriverMethodTable& reset_driver_methods();
// CoredumpList, CoredumpInitiate and CoredumpRetrieve: the core dump segments.
const DriverMethodTable& coredump_driver_methods();
// LivePatch: a patch loaded and made active.
const DriverMethodTable& live_patch_driver_methods();
// FmsgPt: the firmware requests.
const DriverMethodTable& fmsg_driver_methods();
// Options, firmware status, reset, health, image sync, factory defaults, the clock, install, FuncQCfg.
const DriverMethodTable& firmware_driver_methods();

}  // namespace sim
