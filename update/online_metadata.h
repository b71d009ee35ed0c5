// Reading the metadata document of the online lookup: it is read line by line, and only lines that hold a key
// ("Version", "URL") matter; a key's value is the text between the first pair of double quotes after the line's
// first colon and before the next comma.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

constexpr size_t METADATA_LINE_SIZE = 256;  // a line is read in pieces of at most 255 characters

enum metadata_search_result {
    METADATA_VALUE_FOUND,   // a line with the key was found (its value may still be empty)
    METADATA_KEY_MISSING,   // the document ended first
    METADATA_NO_DATA,       // a "No Data available" line came first
};

// Reads the next line (at most METADATA_LINE_SIZE - 1 characters) into `line`; only a trailing "\n" or "\r\n" is
// dropped. Returns false at the end of the stream.
bool read_metadata_line(FILE* stream, char (&line)[METADATA_LINE_SIZE]);

// The value of a key line: empty when the line has no colon, or no pair of double quotes before the next comma.
std::string metadata_line_value(const char* line);

// Reads lines until one contains `key`, and gives its value. With `stop_at_no_data` a line holding
// "No Data available" ends the search first.
[[nodiscard]] metadata_search_result find_metadata_value(FILE* stream, const char* key, bool stop_at_no_data,
                                                         std::string& value);
