// The device records of the present adapter functions, and the table of physical adapters built from them.
#pragma once

#include <cstdint>

constexpr int DEVICE_RECORD_SLOTS = 256;
constexpr int DEVICE_RECORD_MAX_COUNT = 255;  // the count is one byte
constexpr int ADAPTER_KEY_SIZE = 16;

enum device_bus_type : uint32_t {
    BUS_TYPE_UNDETERMINED = 0,
    BUS_TYPE_NOT_PCI = 1,
    BUS_TYPE_PCI = 2,
};

struct device_record {
    uint16_t vendor_id;
    uint16_t device_id;
    uint16_t subsys_vendor_id;
    uint16_t subsys_device_id;
    uint32_t domain;
    uint32_t bus;       // 0xFFFFFFFF until known
    uint32_t device;    // 0xFFFFFFFF until known
    uint32_t function;  // 0xFFFFFFFF until known
    uint32_t pcie_link_width;
    uint32_t pcie_link_speed;
    uint32_t chip_id;  // number << 16 | revision << 8 | metal; 0 when unread
    uint32_t bus_type;
    int8_t revision;
    uint32_t driver_opened;
    uint32_t driver_reopened;
    char driver_image[32];
    char driver_version[40];
    char current_mac[20];    // "xx-xx-xx-xx-xx-xx", lower case
    char permanent_mac[20];
    char adapter_name[256];  // friendly name, else description: the WMI instance name
    char device_description[256];
    char service_name[256];
    char net_cfg_id[256];
    char adapter_key[ADAPTER_KEY_SIZE];  // 15 lower-case hex digits
    uint8_t rdma_mark;
    uint32_t link_up;
    uint32_t duplex;  // 1 half, 2 full, 0 not reported
    uint32_t medium;  // 1 802.3, 4 fibre channel, 0xFFFFFFFF other, 0 not reported
    uint16_t link_speed;  // Mbit/s
    uint32_t max_frame_size;
    uint32_t flow_control;
    uint16_t target_word;
};

struct adapter_table_row {
    uint16_t function_count;
    char key[ADAPTER_KEY_SIZE];
};

struct adapter_table_t {
    uint8_t count;
    adapter_table_row rows[DEVICE_RECORD_SLOTS];
};

// The records of this run, in enumeration order; records 0 .. g_device_count - 1 are valid.
extern device_record g_device_records[DEVICE_RECORD_SLOTS];
extern uint8_t g_device_count;
extern adapter_table_t adapter_table;

void qrel_nvm_build_adapter_table();
void qrel_nvm_count_adapter_functions();
// Forgets every record and row (a fresh run; used before discovery).
void qrel_nvm_clear_device_records();
