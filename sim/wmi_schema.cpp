/*
 * Declares which WMI classes exist, with their methods, parameters and properties and the type of
 * each value. SimObject builds its slots from these lists, so the types here decide which values a
 * put accepts and how a number is cut on the driver's side. The table only describes: a method
 * listed here also needs a handler in the driver's table under class, dot and method name, or the
 * call ends with DRIVER_ERROR_NOT_SUPPORTED. The schema is built once, and the lookups return
 * pointers into it.
 */
#include "sim/wmi_schema.h"

namespace sim {

namespace {
// Short names for the types, so that each entry below reads as a name and its width.
constexpr CimType U8 = CimType::UInt8;
constexpr CimType U16 = CimType::UInt16;
constexpr CimType U32 = CimType::UInt32;
constexpr CimType BOOL_ = CimType::Boolean;
constexpr CimType STR = CimType::String;
constexpr CimType BYTES = CimType::Bytes;

// The seven parameters that pick an option, shared by GetNvmOpt and SetNvmOpt so that both address
// it in the same way. Each call returns a new list that the caller may extend.
std::vector<CimParam> option_selector() {
    return {{"length", U16},  {"option_num", U16}, {"dimensions", U16}, {"index_0", U16},
            {"index_1", U16}, {"index_2", U16},    {"index_3", U16}};
}

// The same six values are the out-parameters of GetPowerInformation and the in-parameters of
// SetPowerInformation, so what was read can be written back name by name.
std::vector<CimParam> power_words() {
    return {{"bkup_power_info_ver", U32},       {"load_milli_watt", U32},   {"bkup_time_milli_seconds", U32},
            {"platform_bkup_power_count", U32}, {"bkup_power_status", U32}, {"bkup_power_charge_time", U32}};
}

std::vector<CimClass> build() {
    std::vector<CimParam> set_option = option_selector();
    // Appended to this copy only: SetNvmOpt takes eight parameters, while GetNvmOpt keeps the
    // seven of the selector.
    set_option.push_back({"in_buff", BYTES});
    // Each entry is a class name, its methods and its properties; each method is a name, its
    // in-parameters and its out-parameters, in that order. An empty list has an effect:
    // GetDirectoryInfo takes nothing, so get_method leaves its in object null, while FlushNvm has
    // one in-parameter and an out object without slots. HLVN_FwResetState has no methods and three
    // properties.
    return {
        {"HLVN_NVRAMAccess",
         {
             {"GetDirectoryInfo", {}, {{"num_dir_entries", U32}, {"dir_entry_length", U32}}},
             {"GetDirectoryEntries", {{"length", U32}}, {{"buffer", BYTES}}},
             {"Read", {{"dir_index", U32}, {"length", U32}, {"offset", U32}}, {{"buffer", BYTES}}},
             {"Create",
              {{"dir_type", U32}, {"dir_ordinal", U32}, {"dir_ext", U32}, {"dir_attr", U32}, {"dir_item_length", U32}},
              {{"dir_index", U32}}},
             {"Modify", {{"dir_index", U32}, {"offset", U32}, {"length", U32}, {"buffer", BYTES}}, {}},
             {"FlushNvm", {{"dummy", U16}}, {}},
             {"InstallUpdate",
              {{"install_type", U32}},
              {{"result", U8},
               {"problem_item", U8},
               {"reset_required", U8},
               {"installed_items_0", U32},
               {"installed_items_1", U32}}},
             {"GetNvmOpt", option_selector(), {{"out_buff", BYTES}}},
             {"SetNvmOpt", set_option, {}},
             {"QueryFwStatus", {{"processor_type", U8}}, {{"reset_type", U8}}},
             {"ResetFw", {{"processor_type", U8}, {"reset_type", U8}, {"reset_flag", U8}}, {}},
             {"GetFwHealthStatus", {}, {{"FwHealthStatus", U32}}},
             {"SyncFwImages", {{"sync_actions", U32}}, {{"sync_status", U32}}},
             {"FactoryDefaults", {{"mode", U8}}, {{"result", U8}}},
             {"GetNvmLastError", {}, {{"ErrorCode", U16}}},
         },
         {}},
        {"HLVN_FWTime",
         {{"SetFwTime",
           {{"time_zone", U16},
            {"year", U16},
            {"month", U8},
            {"day", U8},
            {"hour", U8},
            {"minute", U8},
            {"second", U8},
            {"millisecond", U8}},
           {}}},
         {}},
        {"HLVN_HwDeviceAccess",
         {{"FmsgPt", {{"msg_length", U32}, {"hw_msg", BYTES}}, {{"msg_length", U32}, {"hw_msg", BYTES}}},
          {"PCICfgRead32", {{"offset", U32}}, {{"value", U32}}},
          {"ReadReg32", {{"offset", U32}}, {{"value", U32}}},
          {"Bar0Read32", {{"offset", U32}}, {{"value", U32}}}},
         {}},
        {"HLVN_FwCoredump",
         {{"CoredumpVerGet", {}, {{"length", U32}, {"buffer", BYTES}}},
          {"CoredumpList", {{"seq_num", U32}}, {{"total_segments", U16}, {"flags", U32}, {"length", U32}, {"buffer", BYTES}}},
          {"CoredumpInitiate", {{"segment_id", U16}, {"component_id", U16}, {"flags", U32}}, {}},
          {"CoredumpRetrieve",
           {{"segment_id", U16}, {"component_id", U32}, {"seq_num", U32}, {"flags", U32}},
           {{"flags", U32}, {"length", U32}, {"buffer", BYTES}}}},
         {}},
        {"HLVN_FwResetState",
         {},
         {{"fw_reset_cnt", U32}, {"normal_func_wait_period", U32}, {"max_bailout_time_after_reset", U32}}},
        {"HLVN_FuncInfo", {{"FuncQCfg", {}, {{"length", U32}, {"buffer", BYTES}}}}, {}},
        {"HLVN_DeviceInfo", {}, {{"secure_mode_enabled", BOOL_}}},
        {"HLVN_DeviceTemperature", {}, {{"raw_output_length", U32}, {"raw_output", BYTES}}},
        {"HLVN_NVRAMPackage", {}, {{"Version", STR}}},
        {"HLVN_ProvisionedState", {}, {{"state_valid", U8}, {"slot_status", U8}}},
        {"HLVN_FwPowerOption",
         {{"GetPowerInformation", {}, power_words()}, {"SetPowerInformation", power_words(), {}}},
         {}},
        {"HLVN_PhyConfig", {}, {{"SupportedSpeeds", U32}, {"SupportedPam4Speeds", U32}}},
        {"HLVN_ExtendedStats",
         {{"QueryPcieStats", {{"pcie_qstats_length", U32}}, {{"pcie_qstats_length", U32}, {"buffer", BYTES}}}},
         {}},
        {"HLVN_LivePatch",
         {{"LivePatch",
           {{"opcode", U8}, {"fw_target", U8}, {"load_type", U8}, {"flags", U8}, {"data_length", U32}, {"data", BYTES}},
           {}}},
         {}},
    };
}
}  // namespace

// Built on the first call and constant from then on, so pointers to its classes and methods stay
// good until the program ends.
const std::vector<CimClass>& wmi_schema() {
    static const std::vector<CimClass> schema = build();
    return schema;
}

// Compares the whole name exactly, and returns null for an unknown class, which get_method reports
// as WBEM_E_NOT_FOUND.
const CimClass* find_wmi_class(const std::string& name) {
    for (const CimClass& c : wmi_schema())
        if (c.name == name) return &c;
    return nullptr;
}

// Searches the given class only. The pointer leads into klass and lives as long as it does, which
// for a class from find_wmi_class is the rest of the program.
const CimMethod* find_wmi_method(const CimClass& klass, const std::string& name) {
    for (const CimMethod& m : klass.methods)
        if (m.name == name) return &m;
    return nullptr;
}

}  // namespace sim
