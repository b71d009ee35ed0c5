// The record that carries one NVM option operation to the option methods.
#pragma once

#include <cstdint>

enum nvm_option_operation : uint16_t {
    NVM_OPTION_SET = 1,
    NVM_OPTION_GET = 2,
    NVM_OPTION_HELP = 3,
};

constexpr int NVM_OPTION_VALUE_BYTES = 512;
constexpr int NVM_OPTION_NAME_SIZE = 64;

// Zeroed by the caller, then the target is filled and the operation set before parsing.
struct nvm_option_request {
    uint16_t option_num;
    uint16_t instance_limit;  // highest ordinary instance index the builder accepts; the target fill sets 15
    uint16_t pci_domain;
    uint16_t pci_bus;
    uint16_t pci_device;
    uint16_t pci_function;
    uint16_t operation;
    uint16_t length_bits;   // the `length` method parameter
    uint16_t length_bytes;  // (length_bits + 7) / 8
    uint16_t dimensions;
    uint16_t index[4];
    uint32_t numeric_value;
    uint8_t value[NVM_OPTION_VALUE_BYTES];  // the value little-endian in its first length_bytes bytes
    char option_name[NVM_OPTION_NAME_SIZE];
    uint16_t target_word;  // copied from the device record by the target fill; not sent
    uint16_t row_flags;
};

// The value bytes of option 1, a function's MAC address: the first 16 bits of the address as a little-endian
// word, 16 zero bits, then the last 32 bits as a little-endian double word.
inline void mac_of_option_value(const uint8_t value[8], uint8_t mac[6]) {
    const uint8_t bytes[6] = {value[1], value[0], value[7], value[6], value[5], value[4]};
    for (int i = 0; i < 6; ++i) mac[i] = bytes[i];
}
inline void option_value_of_mac(const uint8_t mac[6], uint8_t value[8]) {
    const uint8_t layout[8] = {mac[1], mac[0], 0, 0, mac[5], mac[4], mac[3], mac[2]};
    for (int i = 0; i < 8; ++i) value[i] = layout[i];
}
