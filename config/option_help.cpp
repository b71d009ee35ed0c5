// The option list (optionhelp=?) and the description of one option.
#include <cstdio>

#include "config/option_commands.h"
#include "config/option_device.h"
#include "config/option_parse.h"
#include "config/option_table.h"

namespace {

const char* scope_word(uint16_t scope) {
    if (scope == NVM_OPTION_SCOPE_PORT) return "Port";
    if (scope == NVM_OPTION_SCOPE_FUNCTION) return "Function";
    return "Device";
}

void print_help_text(const char* text) {
    std::printf("%-22s : ", "Description");
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            std::fputs("\n\t\t\t ", stdout);
        else
            std::putchar(*p);
    }
    std::putchar('\n');
}

void print_free_form_values(uint16_t option) {
    switch (option) {
        case OPT_PTP_TSIO_PIN_CFG:
            std::printf("\n 0 (none)\n 1 (pps_in)\n 2 (pps_out)\n 3 (sync_in)\n 4 (sync_out)\n"
                        " 5 (synce_primary_clk_out)\n 6 (synce_secondary_clk_out)\n");
            break;
        case OPT_COS_PRECEDENCE_ORDER:
            std::printf(" A valid setting is four unique digit between range 0 to 3.\n");
            break;
        case OPT_QG4_RX_MAX_RATE:
        case OPT_QG2_RX_MAX_RATE:
            std::printf(" 0 to 100. A value of 0 indicates no rate limit.\n");
            break;
        default:
            std::printf(" Digit String with valid value\n");
            break;
    }
}

void print_valid_values(const nvm_option_def& row, const nvm_option_request& request, uint32_t generation) {
    const bool no_names = row.value_names == nullptr;
    if (no_names && row.maximum != 0) {
        if (row.option_id == OPT_MAX_PF_MSIX_VECT)
            std::printf("%-22s : %d to %d\n", "Valid values", static_cast<int>(row.minimum), generation <= 3 ? 470 : 512);
        else
            std::printf("%-22s : %d to %u\n", "Valid values", static_cast<int>(row.minimum), row.maximum);
        return;
    }
    if (is_afm_rm_option(&request)) {
        std::printf("%-22s : 0 to 65535\n", "Valid values");
        return;
    }
    std::printf("%-22s :", "Valid values");
    if (!no_names && nvm_option_value_count(row.value_names) > 0 && !nvm_option_is_string_format(row)) {
        std::putchar('\n');
        for (const nvm_option_value_name* e = row.value_names; e->value != NVM_OPTION_VALUE_LIST_END; ++e)
            std::printf("  %d (%s)\n", static_cast<int>(e->value), e->name);
        if (row.option_id == OPT_AUTODETECT_SPEED_EXCLUDE_MASK)
            std::printf("  value '0' and combination of valid values\n");
        return;
    }
    print_free_form_values(row.option_id);
}

}  // namespace

void qrelnvm_list_options(const char*) {
    std::printf("%-32s  %-10s\n", "Name", "Scope");
    std::printf("---------------- %*s --------- \n", 16, "");
    for (const nvm_option_def* row = nvm_option_table; row->option_id != 0; ++row) {
        if ((row->flags & NVM_OPTION_FLAG_LISTED) != 0) std::printf("%-32s  %-10s\n", row->name, scope_word(row->scope));
    }
    std::printf("\nFor additional information about each parameter, please\nrun qrelnvm -dev=<interface_name> "
                "optionhelp=<parameter>\n");
}

void qrelnvm_show_option_help(const nvm_option_request* request, uint32_t generation) {
    if (request == nullptr) return;
    const nvm_option_def* row = nvm_option_find_by_id(request->option_num);
    if (row == nullptr) return;
    std::printf("%-22s : %s\n", "Name", request->option_name);
    print_help_text(row->help_text);
    const bool array = row->array_count != 0;
    if (row->scope == NVM_OPTION_SCOPE_PORT || row->scope == NVM_OPTION_SCOPE_FUNCTION) {
        std::printf("%-22s : %s\n", "Option Type", array ? "Multi Instance, Array Type" : "Multi Instance Type");
        if (row->option_id == OPT_SUPPORT_RDMA && generation < 6)
            std::printf("%-22s : 0 to 3\n", "Max Instance Indexes");
        else
            std::printf("%-22s : 0 to %d\n", "Max Instance Indexes", request->instance_limit);
    } else {
        std::printf("%-22s : %s\n", "Option Type", "Single Instance Type");
    }
    if (array) {
        if (row->option_id == OPT_PTP_TSIO_PIN_CFG || row->option_id == OPT_QG4_RX_MAX_RATE)
            std::printf("%-22s : 0 to 3\n", "Array Indexes");
        else if (row->option_id == OPT_QG2_RX_MAX_RATE)
            std::printf("%-22s : 0 to 1\n", "Array Indexes");
        else
            std::printf("%-22s : 0 to %d\n", "Array Indexes", row->width / row->array_count - 1);
    }
    print_valid_values(*row, *request, generation);
}
