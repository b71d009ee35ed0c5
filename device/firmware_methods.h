// Firmware status, reset, health, image synchronisation, factory defaults, reset timing and the function
// configuration byte.
#pragma once

#include <cstdint>

// The value itself for processor types 0, 1, 2, 3 and 6; -13 otherwise.
[[nodiscard]] int32_t qrel_nvm_check_processor_type(int32_t value);
// QueryFwStatus: the firmware's pending reset type. A bad processor type gives -13 before any call.
[[nodiscard]]
int32_t qrel_nvm_query_fw_status(const char* adapter, int32_t processor_type, uint32_t unused, uint8_t& reset_type);
// ResetFw with processor type 6 and reset type 1.
[[nodiscard]] int32_t qrel_nvm_reset_fw(const char* adapter, uint8_t reset_flag);
[[nodiscard]] int32_t qrel_nvm_issue_fw_reset(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                uint32_t function, uint8_t reset_flag);
// GetFwHealthStatus and SyncFwImages (all six actions): the firmware's status word.
[[nodiscard]] int32_t qrel_nvm_get_fw_health_status(const char* adapter, uint32_t& status);
[[nodiscard]] int32_t qrel_nvm_sync_fw_images(const char* adapter, uint32_t& status);
// FactoryDefaults: the firmware's result byte.
[[nodiscard]] int32_t qrel_nvm_factory_defaults(const char* adapter, uint8_t mode, uint8_t& result);
// HLVN_FwResetState: the reset counter, and the two waits in milliseconds (written only when both are read).
[[nodiscard]] int32_t qrel_nvm_get_fw_reset_count(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                    uint32_t function, uint32_t& count);
[[nodiscard]] int32_t qrel_nvm_get_fw_reset_times(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                    uint32_t function, uint32_t& minimum_wait, uint32_t& maximum_wait);
// FuncQCfg: byte 43 of the answer. Length 0, or an answer too short to hold byte 43, gives -10.
[[nodiscard]] int32_t qrel_nvm_get_func_qcfg_byte(const char* adapter, uint8_t& value);
