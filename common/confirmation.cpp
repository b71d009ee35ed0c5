// Reads the yes/no answer (see confirmation.h).
#include "common/confirmation.h"

#include <strings.h>

#include <cstdio>

confirmation_answer qrelnvm_read_confirmation() {
    char word[5] = {};
    // Width 4 leaves room for the terminator in `word`; of "maybe" it takes "mayb" and leaves "e"
    // for the next read.
    if (std::scanf("%4s", word) != 1) return CONFIRM_INVALID;
    if (strcasecmp(word, "yes") == 0 || strcasecmp(word, "y") == 0) return CONFIRM_YES;
    if (strcasecmp(word, "no") == 0 || strcasecmp(word, "n") == 0) return CONFIRM_NO;
    return CONFIRM_INVALID;
}
