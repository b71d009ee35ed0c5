// The extension of a file name, as every command that tells files apart by it reads it.
#pragma once

// The text after the last "." of `name`; empty when there is no "." or the only "." is the first character.
// The result points into `name` (or is a constant empty text).
const char* get_file_extension(const char* name);
