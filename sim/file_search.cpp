#include "platform/file_search.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace platform {

bool find_files(const std::string& pattern, std::vector<FoundFile>& found) {
    found.clear();
    const std::string::size_type slash = pattern.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
    const std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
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
