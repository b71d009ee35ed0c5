// Facts of the Windows system read with its own calls, for the platform tests.
#include "tests/windows/system_facts.h"

#include <windows.h>
#include <oleauto.h>

#include <vector>

namespace system_facts {

void os_version(uint32_t& major, uint32_t& minor) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&info);
#pragma GCC diagnostic pop
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
}

std::string make_temp_folder(const std::string& name) {
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    remove_temp_folder(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

void remove_temp_folder(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(full.c_str());
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

void make_folder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

void delete_machine_key(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        std::vector<std::string> children;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            children.emplace_back(name, size);
        }
        RegCloseKey(key);
        for (const std::string& child : children) RegDeleteKeyA(HKEY_LOCAL_MACHINE, (path + "\\" + child).c_str());
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

bool code_page_converts(uint32_t code_page, uint32_t to_wide_flags, const char* default_char) {
    if (!IsValidCodePage(code_page)) return true;
    wchar_t wide[4] = {};
    char narrow[8] = {};
    return MultiByteToWideChar(code_page, to_wide_flags, "A", 1, wide, 4) == 1 &&
           WideCharToMultiByte(code_page, 0, L"A", 1, narrow, 8, default_char, nullptr) > 0;
}

SAFEARRAY* make_safe_array(uint16_t vartype, int32_t lower, uint32_t elements, bool two_dimensions) {
    SAFEARRAYBOUND bounds[2] = {{elements, lower}, {elements, lower}};
    SAFEARRAY* array = SafeArrayCreate(vartype, two_dimensions ? 2 : 1, bounds);
    void* data = nullptr;
    if (array != nullptr && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        const size_t size = SafeArrayGetElemsize(array) * elements * (two_dimensions ? elements : 1);
        for (size_t i = 0; i < size; ++i) static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(i + 1);
        SafeArrayUnaccessData(array);
    }
    return array;
}

void destroy_safe_array(SAFEARRAY* array) { SafeArrayDestroy(array); }

}  // namespace system_facts
