// The command words in their fixed order, the words refused on this platform, and which commands need an adapter.
#pragma once

#include <cstdint>

#include "common/command_ids.h"

constexpr int QRELNVM_REFUSED_COUNT = 9;

extern const char* const command_table[QRELNVM_COMMAND_COUNT];
extern const char* const refused_command_words[QRELNVM_REFUSED_COUNT];

// Commands 0 to 35 that need no adapter, as bits; every command above 35 needs one.
constexpr uint64_t QRELNVM_NO_ADAPTER_MASK = 0xC000008EEull;

bool command_needs_adapter(int command_index);
// The command_index of a word (exact, case-sensitive), or -1.
int command_lookup(const char* word);
// True when `word` (the text before any "=") is one of the refused words.
bool is_refused_command(const char* word);
