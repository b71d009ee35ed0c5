// File search on Windows: FindFirstFileA / FindNextFileA / FindClose, matched by the system's own rules.
#include "platform/file_search.h"

#include <windows.h>

namespace platform {

namespace {

// "X:name" names a file in the current folder of drive X: the folder part is the drive itself.
bool drive_relative(const std::string& pattern) {
    return pattern.size() >= 2 && pattern[1] == ':' &&
           ((pattern[0] >= 'A' && pattern[0] <= 'Z') || (pattern[0] >= 'a' && pattern[0] <= 'z'));
}

}  // namespace

SearchPattern split_search_pattern(const std::string& pattern) {
    const std::string::size_type cut = pattern.find_last_of("/\\");
    if (cut != std::string::npos) return SearchPattern{pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
    if (drive_relative(pattern)) return SearchPattern{pattern.substr(0, 2), pattern.substr(2)};
    return SearchPattern{"", pattern};
}

bool find_files(const std::string& pattern, std::vector<FoundFile>& found) {
    found.clear();
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        FoundFile file;
        file.name = name;
        file.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        file.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        found.push_back(file);
    } while (FindNextFileA(search, &data));
    // A search that stops on anything but the list's end has not read the folder.
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!complete) found.clear();
    return !found.empty();
}

}  // namespace platform
