/*
 * Answers WMI method calls and property reads from the state of the adapter that the function
 * belongs to. A method call is looked up by its class and method name, joined by a dot, in a
 * single table gathered from this and the other driver sources, and its handler gets a DriverCall
 * that ties function, adapter, parameters and error code together. Property reads go by class name
 * instead, and classes not handled here are passed to read_info_properties. Both ways fail when
 * the current machine has no such adapter.
 */
#include "sim/wmi_driver.h"

#include "sim/driver_call.h"
#include "sim/info_driver.h"
#include "sim/process_state.h"
#include "sim/reset_machine.h"
#include "platform/text_codec.h"

namespace sim {

namespace {

// Only offsets present in the adapter's register map can be read; another one is an invalid
// parameter, not a zero value.
bool read_reg32(DriverCall& c) {
    const auto it = c.adapter.registers.find(c.in->number("offset"));
    if (it == c.adapter.registers.end()) return c.fail(DRIVER_ERROR_INVALID_PARAMETER);
    c.out.set_number("value", it->second);
    return true;
}

// The code is kept per function id in the process state, not on the adapter, so functions that
// share an adapter do not see each other's errors.
bool get_nvm_last_error(DriverCall& c) {
    c.out.set_number("ErrorCode", process_state().last_error[c.function.id]);
    return true;
}

DriverMethodTable build_table() {
    DriverMethodTable table = {
        {"HLVN_NVRAMAccess.GetNvmLastError", get_nvm_last_error},
        {"HLVN_HwDeviceAccess.ReadReg32", read_reg32},
    };
    // insert keeps an entry that is already there, so on equal names the two handlers above win,
    // and then the earlier table.
    for (const auto& m : nvm_driver_methods()) table.insert(m);
    for (const auto& m : firmware_driver_methods()) table.insert(m);
    for (const auto& m : reset_driver_methods()) table.insert(m);
    for (const auto& m : fmsg_driver_methods()) table.insert(m);
    for (const auto& m : live_patch_driver_methods()) table.insert(m);
    for (const auto& m : coredump_driver_methods()) table.insert(m);
    for (const auto& m : info_driver_methods()) table.insert(m);
    return table;
}

// Built on the first call and shared by the later ones.
const DriverMethodTable& methods() {
    static const DriverMethodTable table = build_table();
    return table;
}

}  // namespace

bool run_driver_method(Function& function, const std::string& klass, const std::string& method, const SimObject* in,
                       SimObject& out, uint16_t& error) {
    Adapter* adapter = current_machine().find_adapter(function.adapter);
    const auto it = methods().find(klass + "." + method);
    if (adapter == nullptr || it == methods().end()) {
        error = DRIVER_ERROR_NOT_SUPPORTED;
        return false;
    }
    // Handlers read c.in without a null test, so a call without in-parameters gets an object with
    // no slots, from which number() returns 0 and bytes() nothing.
    const SimObject no_params(SimObject::IN_PARAMS, klass, method, {});
    DriverCall call{function, *adapter, in != nullptr ? in : &no_params, out, error};
    return it->second(call);
}

bool read_driver_properties(Function& function, const std::string& klass, SimObject& instance) {
    Adapter* adapter = current_machine().find_adapter(function.adapter);
    if (adapter == nullptr) return false;
    if (klass == "HLVN_DeviceInfo") {
        instance.set_bool_raw("secure_mode_enabled", adapter->secure_mode_enabled);
        return true;
    }
    if (klass == "HLVN_PhyConfig") {
        instance.set_number("SupportedSpeeds", adapter->firmware.supported_speeds);
        instance.set_number("SupportedPam4Speeds", adapter->firmware.supported_pam4_speeds);
        return true;
    }
    if (klass == "HLVN_FwResetState") {
        const FirmwareState& fw = adapter->firmware;
        // Asked for as of now, because during a hot reset the counter still shows its old value.
        instance.set_number("fw_reset_cnt", reset_counter_now(*adapter));
        instance.set_number("normal_func_wait_period", fw.normal_func_wait_period);
        instance.set_number("max_bailout_time_after_reset", fw.max_bailout_time_after_reset);
        return true;
    }
    if (klass == "HLVN_NVRAMPackage") {
        instance.set_text("Version", platform::ansi_to_wide(adapter->firmware.active_package_version));
        return true;
    }
    // known tells a class that read_info_properties handles from one it does not; only for a
    // handled class does its own result count.
    bool known = false;
    const bool filled = read_info_properties(*adapter, klass, instance, known);
    if (known) return filled;
    return false;
}

}  // namespace sim
