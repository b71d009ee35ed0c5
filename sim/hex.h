// Hexadecimal text of byte strings, for the machine folder's JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

std::string to_hex(const std::vector<uint8_t>& bytes);
// Reads pairs of hex digits; ' ', ':' and '-' between pairs are ignored. False for anything else.
bool from_hex(const std::string& text, std::vector<uint8_t>& bytes);
std::string lower(std::string text);

}  // namespace sim
