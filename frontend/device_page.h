// The device information page of one adapter function, and the device list of listdev and -dev=?.
#pragma once

#include <cstdint>

#include "frontend/options.h"

// Full page with device_list_mode 0, the short form otherwise: 0, 17 (no such adapter), 16 (adapter busy), or
// the status of the health read (newest hardware) or of the version-flags read.
int32_t qrelnvm_show_device_info(const char* name, cli_option_block& block);
// One short entry per physical adapter: the status of the last adapter's page, 0 with no adapter.
int32_t qrelnvm_list_devices(cli_option_block& block);
// device_info as the dispatcher runs it: the leading blank line, the page, and the busy text (exit 21).
int32_t qrelnvm_device_info_command(const char* selector, cli_option_block& block);
