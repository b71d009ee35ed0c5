// The install entry made from a device record, and the live-install request read from the option words.
#include "update/install_entry.h"

#include <cstdio>
#include <cstring>

install_entry make_install_entry(const device_record& record) {
    install_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", record.adapter_name);
    std::snprintf(e.adapter_key, sizeof e.adapter_key, "%s", record.adapter_key);
    e.domain = record.domain;
    e.bus = record.bus;
    e.device = record.device;
    e.function = record.function;
    e.vendor_id = record.vendor_id;
    e.device_id = record.device_id;
    return e;
}

bool qrelnvm_live_requested(const cli_option_block& block) {
    for (uint32_t i = 0; i < g_option_word_count && i < QRELNVM_MAX_OPTION_WORDS; ++i)
        if (std::strcmp(block.option_words[i], "live") == 0) return true;
    return false;
}
