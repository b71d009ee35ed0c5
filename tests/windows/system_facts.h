// Facts of the Windows system the platform tests compare against, read with the system's own calls (kept apart
// so that the tests need not include the system headers, whose macros clash with the platform's names).
#pragma once

#include <cstdint>
#include <string>

struct tagSAFEARRAY;

namespace system_facts {

// The version numbers the system reports for itself.
void os_version(uint32_t& major, uint32_t& minor);
// A new empty folder under the temporary folder, and its removal with what it holds.
std::string make_temp_folder(const std::string& name);
void remove_temp_folder(const std::string& path);
void make_folder(const std::string& path);
// Whether the system converts "A" both ways in the code page with these MultiByteToWideChar flags and
// WideCharToMultiByte default character (true for a code page the system does not have).
bool code_page_converts(uint32_t code_page, uint32_t to_wide_flags, const char* default_char);
// A SAFEARRAY of `elements` zeroed elements of the type, in one dimension from `lower` (or two of that many
// each), whose bytes are then 1, 2, 3, ...; and its destruction.
tagSAFEARRAY* make_safe_array(uint16_t vartype, int32_t lower, uint32_t elements, bool two_dimensions = false);
void destroy_safe_array(tagSAFEARRAY* array);
// Removes a key (and its one level of subkeys) under HKEY_LOCAL_MACHINE.
void delete_machine_key(const std::string& path);

}  // namespace system_facts
