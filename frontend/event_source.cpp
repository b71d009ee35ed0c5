// The registration of the tool's event-log source: its registry key and the message file beside the program.
#include <cstring>
#include <string>
#include <vector>

#include "frontend/dispatch_run.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace {

const char* const kEventSourceKey = "SYSTEM\\CurrentControlSet\\services\\eventlog\\Application\\QRELNVM";
const char* const kMessageFileName = "nvm_event_log.dll";
const size_t kModulePathRoom = 1024;

// The message file lies beside the program: its folder, the separator that ends it, and the file name.
std::string message_file_path() {
    std::string module = platform::get_module_file_name();
    if (module.size() >= kModulePathRoom) module.resize(kModulePathRoom - 1);
    const std::string::size_type cut = module.find_last_of("\\/");
    if (cut == std::string::npos) return kMessageFileName;
    return module.substr(0, cut) + module[cut] + kMessageFileName;
}

std::vector<uint8_t> text_bytes(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace

void qrelnvm_register_event_source() {
    const std::string path = message_file_path();
    std::unique_ptr<platform::RegKey> key;
    if (platform::reg_open_key(kEventSourceKey, platform::KEY_ALL_ACCESS, key) != platform::ERROR_SUCCESS || !key) {
        key.reset();
        if (platform::reg_create_key(kEventSourceKey, key) != platform::ERROR_SUCCESS || !key) return;
    }
    const std::vector<uint8_t> one = {1, 0, 0, 0};
    key->set_value("CategoryCount", platform::REG_DWORD, one);
    key->set_value("CategoryMessageFile", platform::REG_EXPAND_SZ, text_bytes(path));
    key->set_value("EventMessageFile", platform::REG_EXPAND_SZ, text_bytes(path));
}
