// Tests of the Windows platform layer on a Windows system without the adapters (run under Wine in CI): the WMI
// connection, the operating-system query, the registry, file search and reading, and text conversion.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/option_methods.h"
#include "device/option_request.h"
#include "device/platform_services.h"
#include "device/wmi_helper.h"
#include "image/status_codes.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text_codec.h"
#include "tests/windows/system_facts.h"
#include "win32/code_page_calls.h"
#include "win32/safe_array_bytes.h"
#include "win32/temporary_names.h"

namespace {

// No instance has the name used here, so the method call and the instance read must both end in
// one status, and the read must hold a null object beside it. A caller can then test either
// status() or get().
TEST(Win32Wmi, MethodCallOnAnAdapterWithoutItsClassesFailsWithTheDriverInterfaceStatus) {
    WmiMethodCall call("QRELNVM-NO-SUCH-ADAPTER", u"HLVN_NVRAMAccess", u"GetNvmOpt");
    EXPECT_EQ(call.begin(), HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE);
    nvm_option_request request{};
    request.option_num = 1;
    // The exact code is left open; what counts is that the failure reaches the caller as something
    // other than 0.
    EXPECT_NE(qrel_nvm_get_option("QRELNVM-NO-SUCH-ADAPTER", request), 0);
    const WmiInstanceRead object("QRELNVM-NO-SUCH-ADAPTER", u"HLVN_DeviceInfo");
    EXPECT_EQ(object.status(), HVCRETVAL_DEVICE_DRIVER_INTERFACE_FAILURE);
    EXPECT_EQ(object.get(), nullptr);
}

// A byte array is read only when the array itself holds one dimension of one-byte VT_UI1 elements.
TEST(Win32Wmi, ByteArrayValuesAreCheckedBeforeTheyAreRead) {
    using platform::wmi::VT_I2;
    using platform::wmi::VT_I4;
    using platform::wmi::VT_UI1;
    // Each row describes an array to build and what its read must give. The row {VT_UI1, 5, 2} has
    // its elements at indexes 5 and 6, yet its bytes are still {1, 2} and only lower_bound tells
    // of the 5. The last row has the right element type and fails on its second dimension alone.
    const struct {
        uint16_t vartype;
        int32_t lower;
        uint32_t elements;
        bool two_dimensions;
        platform::wmi::hresult result;
        std::vector<uint8_t> bytes;
    } cases[] = {{VT_UI1, 0, 3, false, platform::wmi::S_OK, {1, 2, 3}},
                 {VT_UI1, 5, 2, false, platform::wmi::S_OK, {1, 2}},
                 {VT_UI1, 0, 0, false, platform::wmi::S_OK, {}},
                 {VT_I4, 0, 3, false, platform::wmi::WBEM_E_TYPE_MISMATCH, {}},
                 {VT_I2, 0, 3, false, platform::wmi::WBEM_E_TYPE_MISMATCH, {}},
                 {VT_UI1, 0, 2, true, platform::wmi::WBEM_E_TYPE_MISMATCH, {}}};
    for (const auto& c : cases) {
        tagSAFEARRAY* array = system_facts::make_safe_array(c.vartype, c.lower, c.elements, c.two_dimensions);
        ASSERT_NE(array, nullptr);
        // A new object for each row: the refused rows expect no bytes, and what an earlier row had
        // read would otherwise still be there.
        platform::wmi::SafeArray read;
        EXPECT_EQ(platform::wmi::safe_array_bytes(array, read), c.result) << c.vartype << " " << c.elements;
        EXPECT_EQ(read.elements, c.bytes) << c.vartype << " " << c.elements;
        // The lower bound is compared only after a successful read; a refused array promises
        // nothing about it.
        if (c.result == platform::wmi::S_OK) {
            EXPECT_EQ(read.lower_bound, c.lower);
        }
        // The array still belongs to the test after the read, so each pass destroys the one it
        // made.
        system_facts::destroy_safe_array(array);
    }
    // A null array gets the same status as one of the wrong type.
    platform::wmi::SafeArray read;
    EXPECT_EQ(platform::wmi::safe_array_bytes(nullptr, read), platform::wmi::WBEM_E_TYPE_MISMATCH);
}

// The platform's answer is held against the version the system gives through its own call, so the
// test needs no fixed number and passes on whichever Windows or Wine version runs it.
TEST(Win32Wmi, OperatingSystemQueryReadsTheSystemsVersion) {
    // The numbers start at -1, which no system reports, so a query that returned 0 without filling
    // them in would still fail below.
    int32_t major = -1, minor = -1;
    char name[256] = "";
    ASSERT_EQ(qrel_nvm_get_os_info(major, minor, name), 0);
    uint32_t system_major = 0, system_minor = 0;
    system_facts::os_version(system_major, system_minor);
    EXPECT_EQ(major, static_cast<int32_t>(system_major));
    EXPECT_EQ(minor, static_cast<int32_t>(system_minor));
}

// Writes through one handle and reads through another, so the values have to come from the
// registry itself. The key lies under HKEY_LOCAL_MACHINE, where the test needs the right to create
// and delete.
TEST(Win32Registry, CreatedKeyReadsBackTextNumberAndSubkeys) {
    const std::string path = "SOFTWARE\\QrelnvmPlatformTest";
    std::unique_ptr<platform::RegKey> key;
    ASSERT_EQ(platform::reg_create_key(path, key), platform::ERROR_SUCCESS);
    // Registry data is raw bytes: the text "ab" is stored with its ending zero, three bytes in
    // all, and the number 7 as four bytes with the lowest first.
    const std::vector<uint8_t> text = {'a', 'b', 0};
    const std::vector<uint8_t> number = {7, 0, 0, 0};
    ASSERT_EQ(key->set_value("Text", platform::REG_SZ, text), platform::ERROR_SUCCESS);
    ASSERT_EQ(key->set_value("Number", platform::REG_DWORD, number), platform::ERROR_SUCCESS);
    std::unique_ptr<platform::RegKey> child;
    ASSERT_EQ(key->create_subkey("Child", child), platform::ERROR_SUCCESS);

    std::unique_ptr<platform::RegKey> opened;
    // The path is spelled in lower case on purpose: registry names match without regard to case,
    // and the value "Text" is read as "text" below for the same reason.
    ASSERT_EQ(platform::reg_open_key("software\\qrelnvmplatformtest", platform::KEY_READ, opened),
              platform::ERROR_SUCCESS);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(opened->query_value("text", type, data, 16), platform::ERROR_SUCCESS);
    EXPECT_EQ(type, platform::REG_SZ);
    EXPECT_EQ(data, text);
    // The three stored bytes do not fit a room of 2.
    EXPECT_EQ(opened->query_value("Text", type, data, 2), platform::ERROR_MORE_DATA);
    // A room of 0 is a case of its own: RegQueryValueEx without a buffer reports success and just
    // the size, but here it must count as too little room and leave no data.
    EXPECT_EQ(opened->query_value("Text", type, data, 0), platform::ERROR_MORE_DATA);
    EXPECT_TRUE(data.empty());
    std::u16string wide;
    // The wide read gives the text without its ending zero, so two characters come back where the
    // byte read gave three bytes.
    ASSERT_EQ(opened->query_value_w(u"Text", type, wide, 64), platform::ERROR_SUCCESS);
    EXPECT_EQ(wide, u"ab");
    // A number is not text: the wide read must refuse a REG_DWORD rather than return its bytes as
    // characters.
    EXPECT_EQ(opened->query_value_w(u"Number", type, wide, 64), platform::ERROR_INVALID_DATA);
    // A room of exactly the value's four bytes is enough.
    ASSERT_EQ(opened->query_value("Number", type, data, 4), platform::ERROR_SUCCESS);
    EXPECT_EQ(type, platform::REG_DWORD);
    EXPECT_EQ(data, number);
    uint32_t subkeys = 0;
    ASSERT_EQ(opened->query_info_key(subkeys), platform::ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 1u);
    ASSERT_EQ(opened->enum_key(0, wide, 64), platform::ERROR_SUCCESS);
    EXPECT_EQ(wide, u"Child");
    // With one subkey, index 1 is the first past the end; this status is what ends a caller's loop
    // over the subkeys.
    EXPECT_EQ(opened->enum_key(1, wide, 64), platform::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(platform::reg_open_key(path + "\\Missing", platform::KEY_READ, opened), platform::ERROR_FILE_NOT_FOUND);
    // The handles go before the key does: Windows keeps a deleted key until its last handle is
    // closed, and creating the same path again before then fails.
    child.reset();
    key.reset();
    opened.reset();
    system_facts::delete_machine_key(path);
}

TEST(Win32Files, SearchMatchesNamesAsTheSystemDoes) {
    const std::string dir = system_facts::make_temp_folder("qrelnvm-search-test");
    // Two of the three names match *.pkg, "A.PKG" only when case is ignored. Each file gets five
    // bytes, the size checked below.
    for (const char* name : {"A.PKG", "b.pkg", "c.bin"}) {
        FILE* f = std::fopen((dir + "\\" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("12345", f);
        std::fclose(f);
    }
    // A folder whose name matches is found too, which makes three results, and only is_directory
    // sets it apart from the files.
    system_facts::make_folder(dir + "\\d.pkg");
    std::vector<platform::FoundFile> found;
    ASSERT_TRUE(platform::find_files(dir + "\\*.pkg", found));
    ASSERT_EQ(found.size(), 3u);
    size_t files = 0;
    // The results are told apart by their flag and not by position, since the order of a search
    // depends on the file system.
    for (const platform::FoundFile& f : found) {
        if (f.is_directory) {
            EXPECT_EQ(f.name, "d.pkg");
        } else {
            ++files;
            EXPECT_EQ(f.size, 5u);
        }
    }
    EXPECT_EQ(files, 2u);
    // The vector still holds the three earlier results here, so this also shows that a search
    // without a match empties it.
    EXPECT_FALSE(platform::find_files(dir + "\\*.none", found));
    EXPECT_TRUE(found.empty());
    // Either separator ends the folder, whichever comes last; without one, a drive-relative name's folder is the
    // drive (the current folder of that drive).
    const struct {
        const char* pattern;
        const char* folder;
        const char* name;
    } splits[] = {{"sub\\*.pkg", "sub\\", "*.pkg"}, {"a/b\\c*", "a/b\\", "c*"}, {"a\\b/c?", "a\\b/", "c?"},
                  {"C:\\*.pkg", "C:\\", "*.pkg"}, {"*.pkg", "", "*.pkg"}, {"C:*.pkg", "C:", "*.pkg"},
                  {"d:x?.pkg", "d:", "x?.pkg"}, {"C:sub\\*.pkg", "C:sub\\", "*.pkg"}};
    for (const auto& c : splits) {
        // In every row folder and name joined give the pattern again: the folder keeps its
        // separator or colon, so a found name can be put straight after it. "C:sub\*.pkg" is cut
        // at the backslash and not at the colon.
        const platform::SearchPattern split = platform::split_search_pattern(c.pattern);
        EXPECT_EQ(split.folder, c.folder) << c.pattern;
        EXPECT_EQ(split.name, c.name) << c.pattern;
    }
    system_facts::remove_temp_folder(dir);
}

TEST(Win32Files, WholeFileReadsAnswerAsOnTheSimulatedHost) {
    const std::string dir = system_facts::make_temp_folder("qrelnvm-read-test");
    for (const auto& f : {std::make_pair("five.bin", "12345"), std::make_pair("empty.bin", "")}) {
        FILE* out = std::fopen((dir + "\\" + f.first).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(f.second, out);
        std::fclose(out);
    }
    system_facts::make_folder(dir + "\\folder.bin");
    platform::WholeFileRules small;
    // One less than the five bytes of five.bin, so the same file is read whole by the default
    // rules and refused as too large by these.
    small.limit = 4;
    // map_file reads by the default rules. A name that is not there reads as on Linux, also when the system calls
    // it an invalid name (a wildcard left in it) or its folder is missing; `error` is the errno of a failure.
    const struct {
        const char* name;
        platform::WholeFileRules rules;
        platform::WholeFileStatus status;
        // Whether map_file gives a mapping. It takes no rules, so five.bin is mapped even in the
        // row whose read is too large; an empty file gives none, though its read leaves errno at
        // 0.
        bool mapped;
        int error;
    } cases[] = {
        {"five.bin", {}, platform::WholeFileStatus::ok, true, 0},
        {"five.bin", small, platform::WholeFileStatus::too_large, true, EFBIG},
        {"empty.bin", {}, platform::WholeFileStatus::empty, false, 0},
        {"missing.bin", {}, platform::WholeFileStatus::open_failed, false, ENOENT},
        {"nomatch*.bin", {}, platform::WholeFileStatus::open_failed, false, ENOENT},
        {"none\\five.bin", {}, platform::WholeFileStatus::open_failed, false, ENOENT},
        {"folder.bin", {}, platform::WholeFileStatus::not_regular, false, EISDIR},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "\\" + c.name;
        uint8_t* data = nullptr;
        size_t length = 0;
        // A successful call need not clear errno, so without this the rows expecting 0 could see
        // the error of the row before.
        errno = 0;
        EXPECT_EQ(platform::read_whole_file(path.c_str(), c.rules, &data, &length), c.status) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        const std::string expected = c.status == platform::WholeFileStatus::ok ? "12345" : "";
        // For each status but ok the read must hand out no bytes, either as a null pointer or as a
        // length of 0.
        EXPECT_EQ(data != nullptr ? std::string(reinterpret_cast<const char*>(data), length) : "", expected) << c.name;
        // The caller owns the buffer and releases it with free, which does nothing for the null of
        // a failed read.
        std::free(data);
        // The mapping ends with each pass, before the folder is removed: Windows does not delete a
        // file that is still mapped.
        const std::unique_ptr<platform::FileMapping> mapped = platform::map_file(path.c_str());
        ASSERT_EQ(mapped != nullptr, c.mapped) << c.name;
        if (mapped) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()), "12345");
        }
    }
    system_facts::remove_temp_folder(dir);
}

// The bytes of a file as they are on the disk.
std::string disk_bytes(const std::string& path) {
    std::string bytes;
    // Binary mode, so that a line end shows as the two bytes \r\n and is not turned back into \n.
    FILE* f = std::fopen(path.c_str(), "rb");
    // Keeps a missing file apart from an empty one, which gives "".
    if (f == nullptr) return "<none>";
    // The character stays an int until it has been compared, or a byte 0xFF could be taken for
    // EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
    return bytes;
}

// The steps build on one another: saved.txt goes from "old" to "new", must keep that through the
// interrupted writer, and is appended to at the end, so their order matters.
TEST(Win32Files, WholeFileWriterReplacesTheNameOnlyWhenComplete) {
    const std::string dir = system_facts::make_temp_folder("qrelnvm-writer-test");
    const std::string file = dir + "\\saved.txt";
    FILE* old = std::fopen(file.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    {
        platform::WholeFileWriter unfinished;  // never committed: the old file stays
        ASSERT_TRUE(unfinished.create(file.c_str(), false));
        std::fputs("half", unfinished.stream());
    }
    // The unfinished writer was destroyed at the end of its block, so this sees the state after
    // its cleanup.
    EXPECT_EQ(disk_bytes(file), "old");
    platform::WholeFileWriter writer;
    ASSERT_TRUE(writer.create(file.c_str(), false));
    std::fputs("new\n", writer.stream());
    // Starts as true so that the false below must come from commit. The flag tells a failure to
    // take the name, as with the folder further down, from one before that step.
    bool renaming = true;
    EXPECT_EQ(writer.commit(renaming), 0);
    EXPECT_FALSE(renaming);
    EXPECT_EQ(disk_bytes(file), "new\r\n");  // text mode, as the runtime writes it

    // A console control event deletes the open temporary file and leaves the ending to the system's routine: the
    // file can no longer take the name, and nothing of it stays.
    {
        platform::WholeFileWriter interrupted;
        ASSERT_TRUE(interrupted.create(file.c_str(), false));
        std::fputs("cut short", interrupted.stream());
        EXPECT_EQ(platform::remove_temporaries_on_console_event(0), 0);  // Ctrl+C; FALSE: the default routine ends
        EXPECT_NE(interrupted.commit(renaming), 0);
    }
    EXPECT_EQ(disk_bytes(file), "new\r\n");

    // A folder at the name cannot be replaced; it stays as it was.
    system_facts::make_folder(dir + "\\folder.txt");
    platform::WholeFileWriter blocked;
    // Creating succeeds although a folder has the name, since the bytes go to a temporary file
    // first; the conflict shows only in commit.
    ASSERT_TRUE(blocked.create((dir + "\\folder.txt").c_str(), true));
    EXPECT_NE(blocked.commit(renaming), 0);
    EXPECT_TRUE(renaming);
    std::vector<platform::FoundFile> found;
    // The blocked writer is still alive here, so its failed commit must itself have removed the
    // temporary file and not left that to the destructor.
    EXPECT_FALSE(platform::find_files(dir + "\\*.part", found));  // no temporary file is left
    ASSERT_TRUE(platform::find_files(dir + "\\folder.txt", found));
    EXPECT_TRUE(found.front().is_directory);

    // The null device is written as it is.
    platform::WholeFileWriter null_device;
    ASSERT_TRUE(null_device.create("NUL", true));
    EXPECT_EQ(null_device.commit(renaming), 0);

    // Only regular files are opened to read or append.
    EXPECT_EQ(platform::open_regular_file((dir + "\\folder.txt").c_str(), false), nullptr);
    EXPECT_EQ(platform::open_regular_file((dir + "\\folder.txt").c_str(), true), nullptr);
    FILE* appended = platform::open_regular_file(file.c_str(), true);
    ASSERT_NE(appended, nullptr);
    // Runs side by side (a reader beside a writer) each append to the one log and read the configuration.
    FILE* beside = platform::open_regular_file(file.c_str(), true);
    ASSERT_NE(beside, nullptr);
    FILE* read = platform::open_regular_file(file.c_str(), false);
    ASSERT_NE(read, nullptr);
    std::fclose(read);
    // The text waits in each stream's buffer until fclose, so the order of closing sets the order
    // in the file. The second stream was opened when the file had 5 bytes, yet its text must land
    // after the 6 of "more\r\n", at offset 11, and not over them.
    std::fputs("more\n", appended);
    std::fclose(appended);
    std::fputs("beside\n", beside);
    std::fclose(beside);
    EXPECT_EQ(disk_bytes(file), "new\r\nmore\r\nbeside\r\n");
    system_facts::remove_temp_folder(dir);
}

TEST(Win32Text, ConversionsFollowTheCodePages) {
    // Plain ASCII only: the ANSI code page differs between systems, and other characters would
    // convert differently or not at all.
    EXPECT_EQ(platform::ansi_to_wide("Adapter 1"), u"Adapter 1");
    EXPECT_EQ(platform::wide_to_ansi(u"Adapter 1"), "Adapter 1");
    std::string utf8;
    ASSERT_TRUE(platform::wide_to_utf8_strict(u"\u00e9t\u00e9", utf8));
    EXPECT_EQ(utf8, "\xc3\xa9t\xc3\xa9");
    EXPECT_FALSE(platform::wide_to_utf8_strict(std::u16string(1, char16_t(0xD800)), utf8));

    // What each code page takes (MB_PRECOMPOSED is 1; 65001 is UTF-8, 65000 UTF-7), and the system's calls
    // accepting it for the code pages the system has.
    const struct {
        uint32_t code_page;
        uint32_t to_wide_flags;
        // Null for UTF-8 and UTF-7, since WideCharToMultiByte fails for these two when it is given
        // a default character.
        const char* default_char;
    } cases[] = {{1252, 1, "?"}, {932, 1, "?"},  {65001, 0, nullptr}, {65000, 0, nullptr},
                 {50220, 0, "?"}, {54936, 0, "?"}, {57004, 0, "?"},     {42, 0, "?"}};
    for (const auto& c : cases) {
        const platform::CodePageCalls calls = platform::code_page_calls(c.code_page);
        EXPECT_EQ(calls.to_wide_flags, c.to_wide_flags) << c.code_page;
        // EXPECT_STREQ takes two null pointers as equal and a null as different from "?", so the
        // null rows need no case of their own.
        EXPECT_STREQ(calls.default_char, c.default_char) << c.code_page;
        EXPECT_TRUE(system_facts::code_page_converts(c.code_page, calls.to_wide_flags, calls.default_char))
            << c.code_page;
    }
}

TEST(Win32System, NamesAndPathsAreBoundedByTheirRoom) {
    std::string name;
    ASSERT_TRUE(platform::get_computer_name_a(name, 256));
    EXPECT_FALSE(name.empty());
    // A room of 1 cannot hold a name that is not empty together with its ending zero.
    EXPECT_FALSE(platform::get_computer_name_a(name, 1));
    // Read straight after the failed call, because a later system call may replace the thread's
    // last error.
    EXPECT_EQ(platform::get_last_error(), platform::ERROR_BUFFER_OVERFLOW);
    std::string dir;
    ASSERT_TRUE(platform::get_system_directory(dir, 260));
    // Three characters are too few for the path of a system directory.
    EXPECT_FALSE(platform::get_system_directory(dir, 3));
    const std::string module = platform::get_module_file_name();
    EXPECT_NE(module.find(".exe"), std::string::npos);
    std::string value;
    // An unset variable is reported by the return value, which keeps it apart from one that is set
    // but empty.
    EXPECT_FALSE(platform::get_environment_variable("QRELNVM_SURELY_UNSET_VARIABLE", value));
}

}  // namespace
