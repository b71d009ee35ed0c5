// The built-in board table: PCI ids to board and chip names and to a hardware generation.
#pragma once

#include <cstddef>
#include <cstdint>

struct board_row {
    uint16_t device_id;
    uint16_t subsys_device_id;
    uint16_t generation;
    char board_name[33];
    char chip_name[33];
};

// 184 rows, then a terminator row whose fields are all zero.
extern const board_row board_table[];
extern const size_t board_table_rows;

// One device id of each generation (the first row of each has subsystem device id generation * 0x1000 + 1).
constexpr uint16_t BOARD_DEVICE_GEN1 = 0x1601;
constexpr uint16_t BOARD_DEVICE_GEN2 = 0x1611;
constexpr uint16_t BOARD_DEVICE_GEN3 = 0x1621;
constexpr uint16_t BOARD_DEVICE_GEN4 = 0x1631;
constexpr uint16_t BOARD_DEVICE_GEN5 = 0x1641;
constexpr uint16_t BOARD_DEVICE_GEN6 = 0x1651;
constexpr uint16_t BOARD_DEVICE_GEN8 = 0x1661;
constexpr uint16_t BOARD_DEVICE_GEN9 = 0x1681;
