#include "frontend/wildcard_args.h"

#include <algorithm>

#include "platform/file_search.h"

std::vector<std::string> expand_wildcard_arguments(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        std::vector<platform::FoundFile> found;
        if (i == 0 || arg.find_first_of("*?") == std::string::npos || !platform::find_files(arg, found)) {
            out.push_back(arg);
            continue;
        }
        const std::string prefix = platform::split_search_pattern(arg).folder;
        std::vector<std::string> names;
        for (const platform::FoundFile& f : found) names.push_back(prefix + f.name);
        std::sort(names.begin(), names.end());
        out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}
