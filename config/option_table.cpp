// Lookups on the option table and its value-name lists.
#include "config/option_table.h"

#include <cctype>

#include "common/text_compare.h"

const nvm_option_def* nvm_option_find_by_id(uint16_t option_id) {
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        if (row->option_id == option_id) return row;
    }
    return nullptr;
}

const nvm_option_def* nvm_option_find_by_name(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        if (same_text_any_case(row->name, name)) return row;
    }
    return nullptr;
}

const char* nvm_option_value_name_of(const nvm_option_value_name* list, uint32_t value) {
    if (list == nullptr) return nullptr;
    for (; list->value != NVM_OPTION_VALUE_LIST_END; ++list) {
        if (list->value == value) return list->name;
    }
    return nullptr;
}

bool nvm_option_value_of_name(const nvm_option_value_name* list, const char* name, uint32_t* value) {
    if (list == nullptr || name == nullptr) return false;
    for (; list->value != NVM_OPTION_VALUE_LIST_END; ++list) {
        if (same_text_any_case(list->name, name)) {
            *value = list->value;
            return true;
        }
    }
    return false;
}

size_t nvm_option_value_count(const nvm_option_value_name* list) {
    size_t count = 0;
    if (list == nullptr) return 0;
    while (list[count].value != NVM_OPTION_VALUE_LIST_END) ++count;
    return count;
}

bool nvm_option_is_string_format(const nvm_option_def& row) { return row.value_names == nvm_values_string_format; }

bool nvm_option_is_saveable(const nvm_option_def& row) {
    const uint8_t never_saved = NVM_OPTION_FLAG_INTERNAL | NVM_OPTION_FLAG_NOT_SAVED | NVM_OPTION_FLAG_READ_ONLY;
    return (row.flags & never_saved) == 0 && row.scope != NVM_OPTION_SCOPE_MANAGEMENT;
}

unsigned nvm_option_element_count(const nvm_option_def& row) {
    if (row.array_count == 0) return 0;
    switch (row.option_id) {
    case 516:  // ptp_tsio_pin_cfg
    case 128:  // qg4_rx_max_rate
        return 4;
    case 129:  // qg2_rx_max_rate
        return 2;
    default:
        return row.width / row.array_count;
    }
}

int get_port_count_from_port_config(uint32_t value, uint8_t* count) {
    const char* name = nvm_option_value_name_of(nvm_port_config_names, value);
    if (name == nullptr || count == nullptr) return -1;
    unsigned ports = 0;
    const char* p = name;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) ports = ports * 10 + static_cast<unsigned>(*p - '0');
    if (p == name || *p != 'x' || ports > 255) return -1;
    *count = static_cast<uint8_t>(ports);
    return 0;
}
