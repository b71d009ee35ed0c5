// Device information read from the driver's properties and methods: firmware version and security flags, secure
// mode, temperatures, the NVM package version, provisioning state, backup power, PHY speeds, PCIe counters and
// raw register reads. Failed methods give the driver's error unchanged; connection, parameter and property
// failures give -41.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of a provisioning record and the counters of a PCIe statistics answer.
constexpr size_t PROVISIONED_STATE_SIZE = 16;
constexpr size_t PCIE_COUNTER_COUNT = 12;
constexpr size_t BACKUP_POWER_WORDS = 6;

// HLVN_DeviceInfo.secure_mode_enabled: 0 or -41.
[[nodiscard]] int32_t qrel_nvm_get_secure_mode(const char* adapter, bool& enabled);

// CoredumpVerGet readers. An answer too short for the field read gives -28.
// Bits 15 and 0 of the word at offset 24: each flag becomes 1 when its bit is set, and is left as it was otherwise.
[[nodiscard]] int32_t qrel_nvm_get_ver_flags(const char* adapter, uint8_t& bit15_flag, uint8_t& bit0_flag);
// Logs the function id and the valid byte at offset 175.
[[nodiscard]] int32_t qrel_nvm_check_fid_ver_get(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                   uint32_t function_id);
// Bytes 12 to 15 as "%d.%d.%d.%d" into `text` (room for 32 bytes).
[[nodiscard]] int32_t qrel_nvm_get_fw_version_str(const char* adapter, char* text);

// HLVN_DeviceTemperature.raw_output, at most `capacity` bytes copied into `record` (a length of 0 gives -10);
// `copied`, when given, receives the number of bytes copied.
[[nodiscard]]
int32_t qrel_nvm_get_device_temperature(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                        uint32_t function, uint8_t* record, size_t capacity,
                                        size_t* copied = nullptr);
// HLVN_NVRAMPackage.Version in UTF-8 (at most capacity - 1 bytes); an empty or invalid text gives -1.
[[nodiscard]] int32_t qrel_nvm_get_pkg_version(const char* adapter, char* text, size_t capacity);
// Eight zero bytes, state_valid, slot_status, six zero bytes.
[[nodiscard]] int32_t qrel_nvm_get_provisioned_state(const char* adapter, uint8_t* record);
// GetPowerInformation: each word is written as soon as it is read.
[[nodiscard]] int32_t qrel_nvm_get_backup_power(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                  uint32_t function, uint32_t* words);
[[nodiscard]] int32_t qrel_nvm_set_backup_power(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                  uint32_t function, const uint32_t* words);
// The low 16 bits of SupportedSpeeds and SupportedPam4Speeds.
[[nodiscard]] int32_t qrel_nvm_get_supported_speeds(const char* adapter, uint16_t& speeds, uint16_t& pam4_speeds);
// QueryPcieStats: the answer's length / 4 as the word count and the 12 counters of its first 96 bytes (an
// answer shorter than 96 bytes gives -28).
[[nodiscard]] int32_t qrel_nvm_query_pcie_stats(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                  uint32_t function, uint32_t& word_count, uint64_t* counters);
// The two low bits of the address choose the space: 0 PCI configuration, 1 device register, 2 and 3 BAR0.
[[nodiscard]] int32_t qrel_nvm_read_hw_reg(const char* adapter, uint32_t tagged_address, uint32_t& value);

// The error-recovery counter: the firmware names its register (request 0x000C, the tagged address at offset
// 200 of the answer), which is then read. An answer naming no register (address 0) gives 0 and leaves `value`.
[[nodiscard]] int32_t qrel_nvm_read_fw_reg_by_ptr(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                    uint32_t function, uint32_t& value);
