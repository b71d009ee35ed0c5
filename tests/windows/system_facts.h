// Facts of the Windows system the platform tests compare against, read with the system's own calls (kept apart
// so that the tests need not include the system headers, whose macros clash with the platform's names).
#pragma once

#include <cstdint>
#include <string>

namespace system_facts {

// The version numbers the system reports for itself.
void os_version(uint32_t& major, uint32_t& minor);
// A new empty folder under the temporary folder, and its removal with what it holds.
std::string make_temp_folder(const std::string& name);
void remove_temp_folder(const std::string& path);
void make_folder(const std::string& path);
// Removes a key (and its one level of subkeys) under HKEY_LOCAL_MACHINE.
void delete_machine_key(const std::string& path);

}  // namespace system_facts
