// The built-in table of NVM configuration options, its value-name lists and the lookups on them.
#pragma once

#include <cstddef>
#include <cstdint>

// Where an option applies.
enum nvm_option_scope : uint16_t {
    NVM_OPTION_SCOPE_DEVICE = 40,      // one value for the whole adapter; no index
    NVM_OPTION_SCOPE_PORT = 41,        // one value per physical port; port index required
    NVM_OPTION_SCOPE_FUNCTION = 42,    // one value per PCI function; function index required
    NVM_OPTION_SCOPE_MANAGEMENT = 65,  // out-of-band management settings, one value for the adapter; no index
    NVM_OPTION_SCOPE_RESOURCE_MANAGER = 76,  // flow-offload resource manager; every such row is internal
};

// Behaviour bits of a row.
enum : uint8_t {
    NVM_OPTION_FLAG_LISTED = 0x01,      // shown by optionhelp=?
    NVM_OPTION_FLAG_INTERNAL = 0x02,    // found by number only, refused by the scope lookup
    NVM_OPTION_FLAG_NOT_SAVED = 0x04,   // never written to a saveoptions script
    NVM_OPTION_FLAG_UNUSED_08 = 0x08,   // carried by many rows; nothing tests it
    NVM_OPTION_FLAG_READ_ONLY = 0x10,   // setoption refuses the option
    NVM_OPTION_FLAG_SECURE_MODE = 0x20, // the adapter's secure mode is queried before access
};

constexpr int NVM_OPTION_VALUE_NAME_SIZE = 80;
constexpr int NVM_OPTION_HELP_SIZE = 800;
constexpr int NVM_OPTION_DEF_NAME_SIZE = 64;

// Value of the entry that ends every value-name list.
constexpr uint32_t NVM_OPTION_VALUE_LIST_END = 0xFFFFFFFFu;

// One named value of an option; a list of them ends with an entry whose value is NVM_OPTION_VALUE_LIST_END.
struct nvm_option_value_name {
    uint32_t value;
    char name[NVM_OPTION_VALUE_NAME_SIZE];
};

// One row of the option table.
struct nvm_option_def {
    uint16_t scope;        // an nvm_option_scope
    uint16_t width;        // size in bits as the firmware stores it (1 to 64)
    uint16_t option_id;    // the firmware's option number; 0 ends the table
    uint8_t array_count;   // 0 for a single value, else the option holds elements an array index selects
    uint8_t flags;         // NVM_OPTION_FLAG_* bits
    const nvm_option_value_name* value_names;  // the option's named values, or nullptr
    char help_text[NVM_OPTION_HELP_SIZE];      // printed by optionhelp; may hold line breaks
    char name[NVM_OPTION_DEF_NAME_SIZE];       // the name users type; compared without regard to case
    uint32_t minimum;      // lowest accepted number when the option has no value names
    uint32_t maximum;      // highest accepted number; 0 shows no range
};

// Number of options in the table; the table holds one more row, the end row (option id 0).
constexpr size_t NVM_OPTION_COUNT = 186;
extern const nvm_option_def nvm_option_table[NVM_OPTION_COUNT + 1];

// The value-name lists the rows point to.
extern const nvm_option_value_name nvm_values_an_protocol[];
extern const nvm_option_value_name nvm_values_speed_exclude_mask[];
extern const nvm_option_value_name nvm_values_enabled[];
// The string-format marker: the end entry alone, named "string format". An option with this list takes a
// free-form value (a MAC address, a colon-separated array, an IPv4 address as a number, or a plain number).
extern const nvm_option_value_name nvm_values_string_format[];
extern const nvm_option_value_name nvm_values_dcbx_mode[];
extern const nvm_option_value_name nvm_values_dcbx_capability[];
extern const nvm_option_value_name nvm_values_flow_control[];
extern const nvm_option_value_name nvm_values_speed_mask[];
extern const nvm_option_value_name nvm_values_true_false[];
extern const nvm_option_value_name nvm_values_link_speed_autoneg[];
extern const nvm_option_value_name nvm_values_evb_mode[];
extern const nvm_option_value_name nvm_values_link_speed_auto_negotiate[];
extern const nvm_option_value_name nvm_values_fec_mode[];
extern const nvm_option_value_name nvm_values_logical_link_mode[];
extern const nvm_option_value_name nvm_values_mf_mode[];
extern const nvm_option_value_name nvm_values_mba_boot_type[];
extern const nvm_option_value_name nvm_values_mba_boot_protocol[];
extern const nvm_option_value_name nvm_values_mba_link_speed[];
extern const nvm_option_value_name nvm_values_oobm_port_selection[];
extern const nvm_option_value_name nvm_values_tunnel_type[];
extern const nvm_option_value_name nvm_values_port_hide[];
extern const nvm_option_value_name nvm_values_relaxed_ordering[];
extern const nvm_option_value_name nvm_values_sync_in_freq[];
extern const nvm_option_value_name nvm_values_pf_bar2_size[];
extern const nvm_option_value_name nvm_values_performance_profile[];
extern const nvm_option_value_name nvm_values_rx_buffer_pool_mode[];
extern const nvm_option_value_name nvm_values_tx_sched_alloc_mode[];
extern const nvm_option_value_name nvm_values_vf_bar2_size[];

// The adapter's port configurations, the values of firmware option 301 `network_port_mode`; attached to no row.
extern const nvm_option_value_name nvm_port_config_names[];

// The first row whose option id equals `option_id`, or nullptr (0 is never found: it ends the table).
const nvm_option_def* nvm_option_find_by_id(uint16_t option_id);

// The first row whose name equals `name` without regard to case, or nullptr (an empty name is never found).
const nvm_option_def* nvm_option_find_by_name(const char* name);

// The name of the first entry of `list` whose value equals `value`, or nullptr (also for a null list).
const char* nvm_option_value_name_of(const nvm_option_value_name* list, uint32_t value);

// The value of the first entry of `list` (before its end entry) whose name equals `name` without regard to
// case: true and the value in `value`, or false (also for a null list).
bool nvm_option_value_of_name(const nvm_option_value_name* list, const char* name, uint32_t* value);

// Number of entries of `list` before its end entry (0 for a null list).
size_t nvm_option_value_count(const nvm_option_value_name* list);

// True for a row whose value-name list is the string-format marker.
bool nvm_option_is_string_format(const nvm_option_def& row);

// True for a row that a saveoptions script may hold: not internal, not never-saved, not read-only,
// not a management option.
bool nvm_option_is_saveable(const nvm_option_def& row);

// Number of elements of an array row as the parser and optionhelp see them: width / array count, except
// `ptp_tsio_pin_cfg` and `qg4_rx_max_rate` (4) and `qg2_rx_max_rate` (2); 0 for a single-value row.
unsigned nvm_option_element_count(const nvm_option_def& row);

// Port count of a port configuration: the decimal number in front of the first "x" of the configuration's
// name ("2x25G" gives 2). 0 on success, -1 when no configuration has this value.
[[nodiscard]] int get_port_count_from_port_config(uint32_t value, uint8_t* count);
