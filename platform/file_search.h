// File search: the entries of one folder whose names match a pattern with the wildcards `*` and `?`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FoundFile {
    std::string name;  // the entry's name, without the folder
    bool is_directory = false;
    uint64_t size = 0;
};

// Stands for the runtime's find-first/find-next/find-close loop. `pattern` is a path whose last component may
// hold wildcards; matching follows the host's rules. "." and ".." are never returned. The entries come in the
// folder's own order. Returns false, with `found` empty, when the folder cannot be read or nothing matches.
bool find_files(const std::string& pattern, std::vector<FoundFile>& found);

}  // namespace platform
