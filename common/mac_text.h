// The MAC address as the tool writes it: six lower-case hexadecimal pairs joined by '-' ("00-0a-f7-11-22-30").
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the address, first byte first, into `text` of `room` bytes (cut short and terminated when the room is
// smaller than the 18 bytes the text takes).
void format_mac_text(const uint8_t mac[6], char* text, size_t room);
