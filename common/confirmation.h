// The yes/no answer the install, reset and restore_factory_defaults commands ask for on standard input.
#pragma once

enum confirmation_answer {
    CONFIRM_YES,
    CONFIRM_NO,
    CONFIRM_INVALID,
};

// Reads one word of at most 4 characters: "yes"/"y" and "no"/"n" in any case; anything else, or no input, is
// invalid.
confirmation_answer qrelnvm_read_confirmation();
