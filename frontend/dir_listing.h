// The table in which package manifests and NVM directories are printed, the sort order of option `sort`, and
// the overlap test of `verify`.
#pragma once

#include <cstdint>

#include "frontend/options.h"
#include "image/nvm_types.h"

void qrelnvm_print_dir_header(bool with_item_column, const cli_option_block& block);
// Prints the rows the type filter takes; returns `count`.
int32_t qrelnvm_print_dir_entries(const char* adapter, int32_t count, const nvm_dir_entry* rows, bool header,
                                  const cli_option_block& block);

// The keys compare_dir_entries sorts by (letters d e i l o t; upper case descending); null or empty: all equal.
void set_dir_sort_keys(const char* keys);
// A qsort comparator over 24-byte rows under the keys in force: -1, 0 or 1.
int compare_dir_entries(const void* a, const void* b);
// Sorts `count` rows under `keys`.
void sort_dir_entries(nvm_dir_entry* rows, int32_t count, const char* keys);

// True when row `index` (of non-zero length and type) shares a byte with another row of non-zero length and type.
bool check_dir_overlap(int32_t index, int32_t count, const nvm_dir_entry* rows);

// The totals lines of a listing: the dashes, then the sums of data lengths and lengths.
void print_listing_totals(uint64_t data_sum, uint64_t length_sum, const cli_option_block& block);
