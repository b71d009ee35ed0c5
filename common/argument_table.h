// The dispatcher's copy of the command line: slot i holds argument i (the program name in slot 0), cut to 255
// characters; slots beyond the argument count hold empty text. Handlers read their arguments by slot position.
#pragma once

constexpr int QRELNVM_MAX_ARGS = 256;
constexpr int QRELNVM_ARG_SIZE = 256;

using argument_table = char[QRELNVM_MAX_ARGS][QRELNVM_ARG_SIZE];
