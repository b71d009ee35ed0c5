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
