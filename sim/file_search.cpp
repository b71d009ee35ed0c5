// File search of the simulated machine: the entries of one host folder whose names match the pattern (fnmatch).
#include "platform/file_search.h"

#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace platform {

SearchPattern split_search_pattern(const std::string& pattern) {
    const std::string::size_type slash = pattern.find_last_of('/');
    if (slash == std::string::npos) return SearchPattern{"", pattern};
    return SearchPattern{pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
}

bool find_files(const std::string& pattern, std::vector<FoundFile>& found) {
    found.clear();
    const SearchPattern split = split_search_pattern(pattern);
    // The folder without its separator, except for the root.
    const std::string folder = split.folder.empty()          ? "."
                               : split.folder.size() == 1 ? split.folder
                                                          : split.folder.substr(0, split.folder.size() - 1);
    const std::string& name_pattern = split.name;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            // The end of the folder, or a read that failed part way: the latter gives no list at all.
            if (errno != 0) found.clear();
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(name_pattern.c_str(), name.c_str(), 0) != 0) continue;
        FoundFile file;
        file.name = name;
        struct stat st {};
        if (stat((folder + "/" + name).c_str(), &st) == 0) {
            file.is_directory = S_ISDIR(st.st_mode);
            file.size = static_cast<uint64_t>(st.st_size);
        }
        found.push_back(file);
    }
    closedir(dir);
    return !found.empty();
}

}  // namespace platform
