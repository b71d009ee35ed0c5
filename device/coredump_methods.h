// The firmware's core dump methods of HLVN_FwCoredump: the version block, the segment list in pieces, a segment
// prepared and then read in pieces. Each call uses its own WMI connection on the adapter's instance.
#pragma once

#include <cstdint>
#include <vector>

// One answer of CoredumpList or CoredumpRetrieve: the bytes that arrived (never more than the answer's length).
struct coredump_piece {
    uint16_t total_segments = 0;  // CoredumpList only
    uint32_t flags = 0;           // non-zero: more pieces follow
    std::vector<uint8_t> bytes;
};

// CoredumpVerGet: -41 when there is no WMI connection; otherwise 0, with `present` set when the method and every
// read succeeded. A failing step is not looked up with the driver's last error.
[[nodiscard]] int32_t qrel_nvm_coredump_ver_get(const char* adapter, bool& present, std::vector<uint8_t>& response);
// CoredumpList for one sequence number: false when any step fails (the last error is not asked).
[[nodiscard]] bool qrel_nvm_coredump_list_piece(const char* adapter, uint32_t seq_num, coredump_piece& piece);
// CoredumpInitiate (flags 0): 0, -41 when the call cannot be set up, else the driver's error code.
[[nodiscard]] int32_t qrel_nvm_coredump_initiate(const char* adapter, uint32_t domain, uint32_t bus, uint32_t device,
                                                 uint32_t function, uint16_t component_id, uint16_t segment_id);
// CoredumpRetrieve for one sequence number (flags 0): as CoredumpInitiate.
[[nodiscard]] int32_t qrel_nvm_coredump_retrieve_piece(const char* adapter, uint16_t segment_id, uint32_t component_id,
                                                       uint32_t seq_num, coredump_piece& piece);
