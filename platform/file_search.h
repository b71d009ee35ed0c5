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
// folder's own order. Returns false, with `found` empty, when the folder cannot be read (also when reading it
// fails part way) or nothing matches.
bool find_files(const std::string& pattern, std::vector<FoundFile>& found);

// A search pattern cut after its last folder separator, by the host's rules ('/', and on Windows also a backslash;
// there a drive-relative "X:name" without a separator is cut after "X:"): `folder` keeps the separator (empty
// when there is none), so that folder + a found name is the found path.
struct SearchPattern {
    std::string folder;
    std::string name;
};
SearchPattern split_search_pattern(const std::string& pattern);

}  // namespace platform
