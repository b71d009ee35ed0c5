// Completing a parsed option request for the option methods: scope, indices, lengths and the value bytes.
#include <cstdio>
#include <cstring>

#include "config/option_device.h"
#include "config/option_parse.h"
#include "config/option_table.h"
#include "image/status_codes.h"

namespace {

// Virtual-function instance indices accepted beside 0..instance limit.
constexpr uint16_t VF_INSTANCE_FIRST = 128;
constexpr uint16_t VF_INSTANCE_LAST = 256;

const nvm_option_def* find_row_or_report(uint16_t option_num) {
    const nvm_option_def* row = nvm_option_find_by_id(option_num);
    if (row == nullptr) std::printf("unsupported nvm option value:%d\n", option_num);
    return row;
}

bool has_instance_index(const nvm_option_def& row) {
    return row.scope == NVM_OPTION_SCOPE_PORT || row.scope == NVM_OPTION_SCOPE_FUNCTION;
}

bool is_speed_mask_option(uint16_t option_num) {
    return option_num == 201 || option_num == 202 || option_num == 209 || option_num == 216;
}

// The options whose value bytes the parser already prepared (an address or element text).
bool value_prepared_by_parser(uint16_t option_num) {
    return option_num == 1 || option_num == 128 || option_num == 129 || option_num == 516;
}

// Replaces whatever the value bytes hold by the number, little-endian over 32 bits.
void store_number(nvm_option_request* request) {
    std::memset(request->value, 0, sizeof request->value);
    for (int i = 0; i < 4; ++i) request->value[i] = static_cast<uint8_t>(request->numeric_value >> (8 * i));
}

bool shares_bit_with_list(const nvm_option_value_name* list, uint32_t value) {
    for (; list != nullptr && list->value != NVM_OPTION_VALUE_LIST_END; ++list) {
        if ((list->value & value) != 0) return true;
    }
    return false;
}

// True when the number fits the option's width (an option of 32 bits or more takes any 32-bit number).
bool fits_width(const nvm_option_def& row, uint32_t value) {
    return row.width >= 32 || value < (1u << row.width);
}

int check_set_value(const nvm_option_def& row, nvm_option_request* request) {
    const uint32_t value = request->numeric_value;
    if (nvm_option_is_string_format(row)) {
        if (value_prepared_by_parser(row.option_id)) return HVCRETVAL_SUCCESS;
        // A number the firmware would cut to the option's width is refused rather than written.
        if (!fits_width(row, value)) return HVCRETVAL_INVALID_PARAMETER_VALUE;
        store_number(request);
        return HVCRETVAL_SUCCESS;
    }
    if ((row.flags & NVM_OPTION_FLAG_READ_ONLY) != 0) {
        std::printf("Invalid operation: This is Read-Only NVM option\n");
        return HVCRETVAL_UNSUPPORTED_OPERATION;
    }
    if (row.value_names == nullptr || row.array_count != 0) {
        if (value < row.minimum || value > row.maximum || !fits_width(row, value))
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
    } else if (is_speed_mask_option(row.option_id)) {
        const bool zero_allowed = row.option_id == 216 && value == 0;
        if (value > 0xFFFF || (!zero_allowed && !shares_bit_with_list(row.value_names, value))) {
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
    } else if (nvm_option_value_name_of(row.value_names, value) == nullptr) {
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    store_number(request);
    return HVCRETVAL_SUCCESS;
}

}  // namespace

bool is_afm_rm_option(const nvm_option_request* request) {
    if (request == nullptr) return false;
    const uint16_t option = request->option_num;
    return (option >= 1102 && option <= 1135) || option == 1199 || option == 1200;
}

int qrelnvm_get_option_scope(const char* device, const nvm_option_request* request) {
    if (request == nullptr) return HVCRETVAL_FAILURE;
    const nvm_option_def* row = nvm_option_find_by_id(request->option_num);
    if (row == nullptr || (row->flags & NVM_OPTION_FLAG_INTERNAL) != 0) {
        std::printf("unsupported nvm option value:%d\n", request->option_num);
        return HVCRETVAL_OPTION_NOTSUPPORTED;
    }
    switch (row->scope) {
    case NVM_OPTION_SCOPE_DEVICE:
    case NVM_OPTION_SCOPE_PORT:
    case NVM_OPTION_SCOPE_FUNCTION:
    case NVM_OPTION_SCOPE_MANAGEMENT:
    case NVM_OPTION_SCOPE_RESOURCE_MANAGER:
        return row->scope;
    default:
        std::printf("Failed to get the scope of NVM option = %d\n", request->option_num);
        return HVCRETVAL_FAILURE;
    }
}

int qrelnvm_build_option_request(const char* device, nvm_option_request* request) {
    if (request == nullptr) return HVCRETVAL_FAILURE;
    const nvm_option_def* row = find_row_or_report(request->option_num);
    if (row == nullptr) return HVCRETVAL_OPTION_NOTSUPPORTED;

    // For port and function options the first index names the instance; it is not an array index.
    int first_array_index = 0;
    if (has_instance_index(*row)) {
        if (request->dimensions == 0) return HVCRETVAL_INVALID_PARAMETER_VALUE;
        const uint16_t instance = request->index[0];
        const bool ordinary = instance <= request->instance_limit;
        const bool virtual_function = instance >= VF_INSTANCE_FIRST && instance <= VF_INSTANCE_LAST;
        if (!ordinary && !virtual_function) return HVCRETVAL_OPTION_MULTINSTANCE_FAILURE;
        first_array_index = 1;
    }
    const int array_indices = request->dimensions - first_array_index;
    if (array_indices > 1) return HVCRETVAL_INVALID_PARAMETER_VALUE;
    if (array_indices == 1) {
        const unsigned elements = nvm_option_element_count(*row);
        if (elements == 0 || request->index[first_array_index] >= elements) {
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
    }

    // An element is read and written with the lengths of the whole option; the index selects it.
    request->length_bits = row->width;
    request->length_bytes = static_cast<uint16_t>((row->width + 7) / 8);

    if (request->operation != NVM_OPTION_SET) return HVCRETVAL_SUCCESS;
    return check_set_value(*row, request);
}

int qrelnvm_get_option_value_name(const nvm_option_request* request, char* name, size_t name_size) {
    if (request == nullptr) return HVCRETVAL_FAILURE;
    const nvm_option_def* row = nvm_option_find_by_id(request->option_num);
    if (row == nullptr) return HVCRETVAL_FAILURE;
    // Only the low 32 bits of the value count.
    const uint32_t value = static_cast<uint32_t>(option_request_value(*request));
    const char* found = nvm_option_value_name_of(row->value_names, value);
    if (found != nullptr && name != nullptr && name_size > 0) {
        std::strncpy(name, found, name_size - 1);
        name[name_size - 1] = '\0';
    }
    return HVCRETVAL_SUCCESS;
}
