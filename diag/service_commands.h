// The link test and platform service commands: PCIe eye scope, PRBS test, loopback, DSC dump, backup power
// configuration, ntuple filters, TX FIR settings, multi-host PF allocation, certificate provisioning state and
// NVM measurement. Each handler reads its words by slot from the dispatcher's argument table (slot 2 the command
// word, slot 3 on its arguments) and returns the exit code.
#pragma once

#include <cstdint>

#include "common/argument_table.h"
#include "common/command_failure.h"

// pci_eye_scope: refusals with 7, 13 and 15 are followed by the command's failure text from `failure_text`.
[[nodiscard]] int32_t qrelnvm_pci_eye_scope(const char* selector, int argc, const argument_table& args,
                                            command_failure_printer failure_text);
[[nodiscard]] int32_t qrelnvm_prbs_test(const char* selector, int argc, const argument_table& args);
[[nodiscard]] int32_t qrelnvm_loopback(const char* selector, int argc, const argument_table& args);
[[nodiscard]] int32_t qrelnvm_dscdump(const char* selector, int argc, const argument_table& args);

// get_backup_power_config and set_backup_power_config (chosen by `command_index`), run during the walk.
[[nodiscard]] int32_t qrelnvm_backup_power_command(const char* selector, int command_index, int argc,
                                                   const argument_table& args);
// add_ntuple_filter and free_ntuple_filter (chosen by `command_index`), run during the walk.
[[nodiscard]] int32_t qrelnvm_ntuple_filter_command(const char* selector, int command_index);

[[nodiscard]] int32_t qrelnvm_get_txfir(const char* selector, const argument_table& args);
[[nodiscard]] int32_t qrelnvm_set_txfir(const char* selector, const argument_table& args);
[[nodiscard]] int32_t qrelnvm_mh_pf_alloc(const char* selector, int argc, const argument_table& args);
[[nodiscard]] int32_t qrelnvm_cert_provision_state(const char* selector, int argc, const argument_table& args);
[[nodiscard]] int32_t qrelnvm_nvm_measurement(const char* selector);
