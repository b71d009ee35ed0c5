// Help pages: the main page (index 0) and one page per command.
#pragma once

// Prints the page of `command_index` on standard output; returns 0.
int qrelnvm_print_help(int command_index);
