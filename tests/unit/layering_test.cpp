// Keeps the folders layered: reads the project includes of every source file and fails when a folder includes one
// it may not. The rule is the table below, and nowhere else.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Calls go downwards only: frontend -> update, diag -> config -> device -> image -> platform -> common, update/ and
// diag/ not each other. Each folder lists the folders it may include; a file's own folder is always allowed.
// update/ uses config/'s option reading, and diag/ config/'s option parsing and access, never the reverse.
const std::map<std::string, std::set<std::string>> ALLOWED_FOLDERS = {
    {"common", {}},
    {"platform", {"common"}},
    {"image", {"common", "platform"}},
    {"device", {"common", "platform", "image"}},
    {"config", {"common", "platform", "image", "device"}},
    {"diag", {"common", "platform", "image", "device", "config"}},
    {"update", {"common", "platform", "image", "device", "config"}},
    {"frontend", {"common", "platform", "image", "device", "config", "diag", "update"}},
    // The package kit is independent of the tool: it shares no code with image/.
    {"pkgkit", {}},
    // The simulated machine implements platform/ and reads packages with the kit; of the tool it shares only the
    // NVM entry layout, item types and status values of its driver interface.
    {"sim", {"common", "platform", "pkgkit"}},
    // The Windows implementation of platform/ uses only the interfaces it implements.
    {"win32", {"common", "platform"}},
};

// Single files allowed past their folder's rule, each for a stated reason.
const std::map<std::string, std::set<std::string>> ALLOWED_FILES = {
    // Reading the version of an installed item needs the adapter's NVM.
    {"image/installed_version.cpp", {"device/nvm_methods.h", "device/platform_services.h", "device/selection.h"}},
    {"image/installed_version.h", {"device/nvm_methods.h", "device/platform_services.h", "device/selection.h"}},
    // The directory entry layout and the item type and flag numbers that the driver's interface carries.
    {"sim/nvm_image.h", {"image/nvm_types.h"}},
    {"sim/default_machine.cpp", {"image/nvm_types.h"}},
};

// Whether `file` (a path below the source folder, such as "device/selection.cpp") may include `header`.
bool include_allowed(const std::string& file, const std::string& header) {
    const std::string from = file.substr(0, file.find('/'));
    const std::string to = header.substr(0, header.find('/'));
    if (header.find('/') == std::string::npos || from == to) return true;
    const auto folder = ALLOWED_FOLDERS.find(from);
    if (folder == ALLOWED_FOLDERS.end()) return true;  // tools/, tests/, bench/ may use anything
    if (folder->second.count(to) != 0) return true;
    const auto single = ALLOWED_FILES.find(file);
    return single != ALLOWED_FILES.end() && single->second.count(header) != 0;
}

bool is_source(const std::string& name) {
    for (const char* ending : {".cpp", ".h", ".inc"}) {
        const std::string e = ending;
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

std::vector<std::string> sources_of(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir((std::string(QRELNVM_SOURCE_DIR) + "/" + folder).c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir))
        if (is_source(entry->d_name)) names.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The quoted includes of a file, as written.
std::vector<std::string> includes_of(const std::string& file) {
    std::ifstream in(std::string(QRELNVM_SOURCE_DIR) + "/" + file);
    std::vector<std::string> headers;
    std::string line;
    const std::string directive = "#include \"";
    while (std::getline(in, line)) {
        const size_t at = line.find(directive);
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const size_t start = at + directive.size();
        const size_t end = line.find('"', start);
        if (end != std::string::npos) headers.push_back(line.substr(start, end - start));
    }
    return headers;
}

TEST(Layering, RuleRefusesUpwardAndSidewaysIncludes) {
    struct Case {
        const char* file;
        const char* header;
        bool allowed;
    };
    const Case cases[] = {
        {"update/firmware_update.cpp", "device/nvm_methods.h", true},
        {"update/mac_restore.cpp", "config/option_parse.h", true},
        {"frontend/dispatcher.cpp", "update/command_runner.h", true},
        {"common/log.cpp", "common/win_numbers.h", true},
        {"tests/unit/x.cpp", "frontend/options.h", true},
        {"image/installed_version.cpp", "device/selection.h", true},
        {"update/command_runner.cpp", "frontend/command_check.h", false},
        {"config/option_set.cpp", "frontend/command_table.h", false},
        {"config/option_set.cpp", "update/firmware_update.h", false},
        {"device/fmsg_requests.cpp", "config/option_request.h", false},
        {"frontend/dispatch_run_switch.cpp", "diag/coredump.h", true},
        {"diag/ptp_extended.cpp", "config/option_commands.h", true},
        {"config/option_set.cpp", "diag/clock_commands.h", false},
        {"update/health_check.cpp", "diag/coredump.h", false},
        {"image/package_reader.cpp", "device/nvm_methods.h", false},
        {"common/log.cpp", "frontend/options.h", false},
        {"common/log.cpp", "platform/system.h", false},
        {"pkgkit/package.cpp", "image/package_writer.h", false},
        {"sim/install_engine.cpp", "image/package_display.h", false},
        {"sim/machine.cpp", "device/device_record.h", false},
        {"frontend/program.cpp", "sim/machine.h", false},
        {"device/wmi_helper.cpp", "win32/wmi.h", false},
        {"win32/wmi.cpp", "device/wmi_helper.h", false},
    };
    for (const Case& c : cases) EXPECT_EQ(include_allowed(c.file, c.header), c.allowed) << c.file << " -> " << c.header;
}

TEST(Layering, EverySourceFileIncludesOnlyWhatItsFolderMay) {
    size_t files = 0;
    for (const auto& folder : ALLOWED_FOLDERS) {
        for (const std::string& file : sources_of(folder.first)) {
            ++files;
            for (const std::string& header : includes_of(file))
                EXPECT_TRUE(include_allowed(file, header)) << file << " includes " << header;
        }
    }
    EXPECT_GT(files, 100u);
}

}  // namespace
