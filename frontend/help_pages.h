// The texts of the help pages, each one constant text without its final line end.
#pragma once

// The main page (command index 0).
const char* help_main_page();
// The page of a command, or null when the index has no page in that range.
const char* help_page_commands_1_to_24(int command_index);
const char* help_page_commands_25_to_49(int command_index);
