// Shared by the clock commands: console error texts, parameter-name lookup and the outcome tables that turn a
// status into its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Prints `text` on the console as an error.
void clock_console_error(const char* text);

// A row of an outcome table: a status and its text (null: the step that failed printed its own).
struct clock_outcome_row {
    int32_t status;
    const char* text;
};

// Prints the text of the row for `status`, or `other_text` when no row names it; the status is the exit code.
template <size_t N>
int32_t clock_outcome(int32_t status, const clock_outcome_row (&rows)[N], const char* other_text) {
    const char* text = other_text;
    for (const clock_outcome_row& row : rows)
        if (row.status == status) text = row.text;
    if (text != nullptr) clock_console_error(text);
    return status;
}

// The position of `word` in `names` (exact, case-sensitive), or -1.
template <size_t N>
int clock_name_index(const char* word, const char* const (&names)[N]) {
    for (size_t n = 0; n < N; ++n)
        if (std::strcmp(word, names[n]) == 0) return static_cast<int>(n);
    return -1;
}
