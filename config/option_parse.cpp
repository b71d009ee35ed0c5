// Parsing of an option argument: "name[:index[:index]]" for a get or help, and "...#value" for a set.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/option_parse.h"
#include "config/option_device.h"
#include "config/option_table.h"
#include "common/win_numbers.h"
#include "image/status_codes.h"

namespace {

// Longest argument and value text that are read; anything beyond is ignored.
constexpr size_t ARGUMENT_TEXT_MAX = 1023;
constexpr size_t VALUE_TEXT_MAX = 255;

int count_char(const char* text, char c) {
    int count = 0;
    for (; *text != '\0'; ++text) count += *text == c;
    return count;
}

// Copies at most `size` - 1 characters of `from` and terminates `to`.
void copy_text(char* to, size_t size, const char* from) {
    size_t i = 0;
    for (; i + 1 < size && from[i] != '\0'; ++i) to[i] = from[i];
    to[i] = '\0';
}

// The next ":"-separated token of `*cursor`, skipping empty ones, or nullptr when none is left.
char* next_token(char** cursor) {
    char* p = *cursor;
    while (*p == ':') ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* token = p;
    while (*p != '\0' && *p != ':') ++p;
    if (*p == ':') *p++ = '\0';
    *cursor = p;
    return token;
}

// Finds the option named (or, for internal options, numbered) by `token` and records it in the request.
int read_option_token(nvm_option_request* request, const char* token) {
    const nvm_option_def* found = nullptr;
    if (token != nullptr) {
        const char* end = token;
        uint32_t number = win_strtoul(token, &end, 10);
        request->option_num = static_cast<uint16_t>(number);
        if (end == token) {
            found = nvm_option_find_by_name(token);
            if (found != nullptr) {
                request->option_num = found->option_id;
                request->row_flags = found->flags;
            }
        } else {
            for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
                if (row->option_id == request->option_num && (row->flags & NVM_OPTION_FLAG_INTERNAL) != 0) {
                    found = row;
                    break;
                }
            }
        }
    }
    if (found == nullptr) {
        request->option_num = 0;
        std::fprintf(stderr,
                     "Unknown NVM option name %s\nTo get the valid NVM option names list, Run \"qrelnvm "
                     "-dev=<interface_name> optionhelp=?\"\n",
                     token != nullptr ? token : "");
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    copy_text(request->option_name, sizeof request->option_name, found->name);
    return HVCRETVAL_SUCCESS;
}

void keep_value_text(nvm_option_request* request, const char* value) {
    static_assert(VALUE_TEXT_MAX < NVM_OPTION_VALUE_BYTES, "the value text fits the value bytes");
    std::memcpy(request->value, value, std::strlen(value) + 1);
}

// True when `value` holds exactly `count` numbers separated by single ":" (and no further ":").
bool scan_exact_elements(const char* value, int count, int width, uint32_t* elements) {
    return qrelnvm_scan_option_elements(value, count, width, elements) == count && count_char(value, ':') == count - 1;
}

// True when two of the four elements are equal; zero elements take no part when `skip_zero`.
bool has_repeated_element(const uint32_t e[4], bool skip_zero) {
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (e[i] == e[j] && !(skip_zero && e[i] == 0)) return true;
        }
    }
    return false;
}

int read_mac_address(nvm_option_request* request, const char* value) {
    uint8_t mac[6] = {};
    if (qrelnvm_validate_mac_address(value, mac) != 0) return HVCRETVAL_INVALID_PARAMETER_VALUE;
    option_value_of_mac(mac, request->value);
    return HVCRETVAL_SUCCESS;
}

int read_cos_precedence_order(nvm_option_request* request, const char* value) {
    uint32_t e[4] = {};
    if (!scan_exact_elements(value, 4, 2, e)) {
        std::printf("Invalid value. Valid format to configure %s is x:x:x:x\n", request->option_name);
        std::printf("Example: qrelnvm -dev=p3p1 setoption=%s#0:2:3:1\n\n", request->option_name);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    for (uint32_t element : e) {
        if (element > 3) {
            std::printf("Invalid value. Valid values are from 0 to 3\n");
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
    }
    const bool all_zero = (e[0] | e[1] | e[2] | e[3]) == 0;
    if (!all_zero && has_repeated_element(e, false)) {
        std::printf("Invalid value. A valid setting is four unique digit between 0-3.\n");
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    request->numeric_value = e[0] * 64 + e[1] * 16 + e[2] * 4 + e[3];
    return HVCRETVAL_SUCCESS;
}

int read_resource_manager_pair(nvm_option_request* request, const char* value) {
    uint32_t e[2] = {};
    if (!scan_exact_elements(value, 2, 5, e)) {
        std::printf("Invalid value. Valid format to configure %s is x:x\n", request->option_name);
        std::printf("Example: qrelnvm -dev=p3p1 setoption=%s#50:50\n\n", request->option_name);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    if (e[0] > 65535 || e[1] > 65535) {
        std::printf("Invalid value. Valid range is from 0 to 65535\n");
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    request->numeric_value |= e[0] * 65536 + e[1];
    return HVCRETVAL_SUCCESS;
}

// Two 16-bit elements; an element that does not fit 16 bits is refused with the format text.
int read_qg2_rate_pair(nvm_option_request* request, const char* value) {
    uint32_t e[2] = {};
    if (!scan_exact_elements(value, 2, 0, e) || e[0] > 0xFFFF || e[1] > 0xFFFF) {
        std::printf("Invalid value. Valid format to configure %s is x:x\nExample: qrelnvm -dev=p3p1 "
                    "setoption=%s#50:50\n\n",
                    request->option_name, request->option_name);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    keep_value_text(request, value);
    return HVCRETVAL_SUCCESS;
}

// Four elements, the first for index 3; each element is range-checked on its full value.
int read_four_elements(nvm_option_request* request, const char* value) {
    uint32_t e[4] = {};
    if (!scan_exact_elements(value, 4, 0, e)) {
        std::printf("Invalid value. Valid format to configure %s is x:x:x:x\nExample: qrelnvm -dev=p3p1 "
                    "setoption=%s#1:2:3:0\n\n",
                    request->option_name, request->option_name);
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    const bool pins = request->option_num == OPT_PTP_TSIO_PIN_CFG;
    const uint32_t highest = pins ? 6 : 100;
    for (uint32_t element : e) {
        if (element > highest) {
            std::printf("Invalid value. Valid range of each element is from 0 to %d.\n", static_cast<int>(highest));
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
    }
    if (pins && (e[0] | e[1] | e[2] | e[3]) != 0) {
        // Pins 1 and 0 (the third and fourth elements) cannot take the values 5 and 6.
        for (int element = 2; element < 4; ++element) {
            if (e[element] == 5 || e[element] == 6) {
                std::printf("Invalid configuration. The ptp pin value %d not supported on pin index %d.\n",
                            static_cast<int>(e[element]), 3 - element);
                return HVCRETVAL_INVALID_PARAMETER_VALUE;
            }
        }
        if (has_repeated_element(e, true)) {
            std::printf("Invalid configuration. The ptp pin values should be unique for each index.\n");
            return HVCRETVAL_INVALID_PARAMETER_VALUE;
        }
    }
    keep_value_text(request, value);
    return HVCRETVAL_SUCCESS;
}

// True when every character of `text` is a digit (hexadecimal digits when `hex`).
bool all_digits(const char* text, bool hex) {
    for (; *text != '\0'; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return false;
    }
    return true;
}

// True when the plain number `text` ("0x" and hexadecimal digits, or decimal digits, a leading 0 meaning
// octal) is at most 32 bits wide; the conversion stops at the first character that is not a digit of the base.
bool plain_number_fits_32_bits(const char* text) {
    unsigned base = 10;
    if (text[0] == '0' && text[1] == 'x') {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (; *text != '\0'; ++text) {
        const unsigned digit = static_cast<unsigned>(digit_value(*text));
        if (digit >= base) break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) return false;
    }
    return true;
}

// A plain number, or else one of the option's value names.
int read_number_or_name(nvm_option_request* request, const char* value) {
    const bool hex = value[0] == '0' && value[1] == 'x';
    const bool plain = hex ? all_digits(value + 2, true) : all_digits(value, false);
    if (plain) {
        // A number wider than 32 bits would be written cut short: refused.
        if (!plain_number_fits_32_bits(value)) return HVCRETVAL_INVALID_PARAMETER_VALUE;
        request->numeric_value = win_strtoul(value, nullptr, 0);
        keep_value_text(request, value);
        return HVCRETVAL_SUCCESS;
    }
    const nvm_option_def* row = nvm_option_find_by_id(request->option_num);
    uint32_t named = 0;
    if (row == nullptr || !nvm_option_value_of_name(row->value_names, value, &named)) {
        return HVCRETVAL_INVALID_PARAMETER_VALUE;
    }
    request->numeric_value = named;
    return HVCRETVAL_SUCCESS;
}

int read_value(nvm_option_request* request, const char* value) {
    switch (request->option_num) {
    case OPT_MAC_ADDRESS:
        return read_mac_address(request, value);
    case OPT_COS_PRECEDENCE_ORDER:
        return read_cos_precedence_order(request, value);
    case OPT_QG2_RX_MAX_RATE:
        return read_qg2_rate_pair(request, value);
    case OPT_PTP_TSIO_PIN_CFG:
    case OPT_QG4_RX_MAX_RATE:
        return read_four_elements(request, value);
    default:
        if (is_afm_rm_option(request)) return read_resource_manager_pair(request, value);
        return read_number_or_name(request, value);
    }
}

}  // namespace

int qrelnvm_parse_option_arg(nvm_option_request* request, const char* text) {
    if (request == nullptr) return HVCRETVAL_FAILURE;
    char copy[ARGUMENT_TEXT_MAX + 1] = {};
    if (text != nullptr) copy_text(copy, sizeof copy, text);

    const char* first_colon = std::strchr(copy, ':');
    const char* number_sign = std::strchr(copy, '#');
    if (request->operation == NVM_OPTION_GET) {
        if (number_sign != nullptr) return HVCRETVAL_INVALID_SYNTAX;
        if (first_colon != nullptr && first_colon[1] == '\0') return HVCRETVAL_INVALID_SYNTAX;
    } else if (request->operation == NVM_OPTION_HELP) {
        if (number_sign != nullptr || first_colon != nullptr) return HVCRETVAL_INVALID_SYNTAX;
    }

    char value_text[VALUE_TEXT_MAX + 1] = {};
    if (number_sign != nullptr) {
        copy[number_sign - copy] = '\0';
        copy_text(value_text, sizeof value_text, number_sign + 1);
    }

    char* cursor = copy;
    int status = read_option_token(request, next_token(&cursor));
    if (status != HVCRETVAL_SUCCESS) return status;

    for (int i = 0; i < 2; ++i) {
        const char* token = next_token(&cursor);
        if (token == nullptr) break;
        if (!is_decimal_string(token)) return HVCRETVAL_INVALID_PARAMETER_VALUE;
        request->index[i] = static_cast<uint16_t>(win_strtoul(token, nullptr, 10));
        ++request->dimensions;
    }

    if (request->operation != NVM_OPTION_SET) return HVCRETVAL_SUCCESS;
    if (number_sign == nullptr || value_text[0] == '\0') return HVCRETVAL_INVALID_SYNTAX;
    return read_value(request, value_text);
}
