#include "frontend/dir_listing.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/installed_version.h"

namespace {

const char* g_sort_keys = nullptr;

constexpr int VERSION_TEXT_MAX = 127;

int type_width(const cli_option_block& block) { return block.num ? 4 : 12; }

uint32_t key_value(const nvm_dir_entry& e, char key) {
    switch (key) {
        case 'd': return e.data_length;
        case 'e': return e.ext;
        case 'i': return e.length;
        case 'l': return e.location;
        case 'o': return e.ordinal;
        case 't': return e.type;
        default: return 0;
    }
}

bool is_sort_key(char key) { return std::strchr("deilot", key) != nullptr; }

// Whether the type filter takes a row: every row for "all"; otherwise unused rows are left out, and a set
// filter takes only its own type.
bool filter_takes(const cli_option_block& block, const nvm_dir_entry& row) {
    if (block.dir_type == -1) return true;
    if (row.type == 0) return false;
    return block.dir_type == 0 || row.type == static_cast<uint32_t>(block.dir_type);
}

// The versions of an installed item for which = 0 up to the verbosity level, joined with ", ".
std::string item_versions(const char* adapter, const nvm_dir_entry& row, int32_t verbosity) {
    std::string joined;
    for (int32_t which = 0; which <= verbosity; ++which) {
        char text[128] = "";
        if (qrelnvmReadItemVersion(adapter, row.type, row.ordinal, row.ext, static_cast<uint32_t>(which), text,
                                   sizeof text) != 0)
            break;
        if (!joined.empty()) joined += ", ";
        joined += text;
    }
    if (joined.size() > VERSION_TEXT_MAX) joined.resize(VERSION_TEXT_MAX);
    return joined;
}

}  // namespace

void qrelnvm_print_dir_header(bool with_item_column, const cli_option_block& block) {
    const int version_width = block.verbosity != 0 ? 40 : 16;
    if (with_item_column) std::fputs("item ", stdout);
    std::printf("%-*s ord.ext    data/length  attr %-*s", type_width(block), "type", version_width, "version");
    if (block.verbosity >= 3) std::fputs("  chksum   offset ", stdout);
    if (block.verbosity >= 2) std::fputs(" description", stdout);
    std::fputs("\n", stdout);
}

int32_t qrelnvm_print_dir_entries(const char* adapter, int32_t count, const nvm_dir_entry* rows, bool header,
                                  const cli_option_block& block) {
    if (header && !block.tab) qrelnvm_print_dir_header(count > 1, block);
    const int width = type_width(block);
    const int version_width = block.verbosity != 0 ? 55 : 16;
    uint64_t data_sum = 0, length_sum = 0;
    int printed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const nvm_dir_entry& row = rows[i];
        if (!filter_takes(block, row)) continue;
        ++printed;
        if (count > 1 && !block.tab) std::printf("%4d ", printed);
        if (block.num) {
            std::printf(block.tab ? "%u" : "%-4u", static_cast<unsigned>(row.type));
        } else {
            char unknown[24];
            const char* name = qrelnvmGetDirTypeAbbrev(row.type);
            if (name == nullptr || name[0] == '\0') {
                std::snprintf(unknown, sizeof unknown, "Unknown[%u]", static_cast<unsigned>(row.type));
                name = unknown;
            }
            if (block.tab)
                std::printf("%s", name);
            else
                std::printf("%-*.*s", width, width, name);
        }
        std::printf(block.tab ? "\t%d\t%hX\t%u\t%u\t%hX" : " %3d.%-4hX%7u/%-7u %04hX", static_cast<int>(row.ordinal),
                    row.ext, row.data_length, row.length, row.attr);
        const std::string versions = item_versions(adapter, row, block.verbosity);
        if (block.tab)
            std::printf("\t%s", versions.c_str());
        else
            std::printf(" %-*.*s", version_width, version_width, versions.c_str());
        if (block.verbosity >= 3) std::printf(block.tab ? "\t%X\t%X" : " %08X %08X", row.checksum, row.location);
        if (block.verbosity >= 2) {
            const char* long_name = qrelnvmGetDirTypeName(row.type);
            std::printf(block.tab ? "\t%s" : " %s", long_name != nullptr ? long_name : "");
        }
        std::fputs("\n", stdout);
        data_sum += row.data_length;
        length_sum += row.length;
    }
    if (block.totals) print_listing_totals(data_sum, length_sum, block);
    return count;
}

void print_listing_totals(uint64_t data_sum, uint64_t length_sum, const cli_option_block& block) {
    std::printf("%26s%.15s\n", "", "-----------------------------------");
    // The sums are 32-bit numbers, as the listings have always printed them.
    const unsigned long data = static_cast<uint32_t>(data_sum), length = static_cast<uint32_t>(length_sum);
    std::printf(block.tab ? "%lu\t%lu\n" : "%33lu/%lu\n", data, length);
}

void set_dir_sort_keys(const char* keys) { g_sort_keys = keys; }

int compare_dir_entries(const void* a, const void* b) {
    if (g_sort_keys == nullptr) return 0;
    for (const char* k = g_sort_keys; *k != '\0'; ++k) {
        const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(*k)));
        if (!is_sort_key(key)) continue;
        const bool descending = std::isupper(static_cast<unsigned char>(*k)) != 0;
        const nvm_dir_entry* x = static_cast<const nvm_dir_entry*>(descending ? b : a);
        const nvm_dir_entry* y = static_cast<const nvm_dir_entry*>(descending ? a : b);
        // Three-way: a difference of two 32-bit values does not fit a signed 32-bit result.
        const uint32_t vx = key_value(*x, key), vy = key_value(*y, key);
        if (vx != vy) return vx < vy ? -1 : 1;
    }
    return 0;
}

void sort_dir_entries(nvm_dir_entry* rows, int32_t count, const char* keys) {
    set_dir_sort_keys(keys);
    if (count > 1) std::qsort(rows, static_cast<size_t>(count), sizeof(nvm_dir_entry), compare_dir_entries);
}

bool check_dir_overlap(int32_t index, int32_t count, const nvm_dir_entry* rows) {
    if (count <= 0 || index < 0 || index >= count) return false;
    const nvm_dir_entry& r = rows[index];
    if (r.length == 0 || r.type == 0) return false;
    // Byte ranges [start, end) in 64 bits, so that no end wraps; two ranges meet when each starts before the
    // other ends.
    const uint64_t start = r.location, end = start + r.length;
    for (int32_t j = 0; j < count; ++j) {
        if (j == index || rows[j].length == 0 || rows[j].type == 0) continue;
        const uint64_t other_start = rows[j].location, other_end = other_start + rows[j].length;
        if (start < other_end && other_start < end) return true;
    }
    return false;
}
