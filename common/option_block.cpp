// Storage of the process-wide option word count.
#include "common/option_block.h"

uint32_t g_option_word_count = 0;
