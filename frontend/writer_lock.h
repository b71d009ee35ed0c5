// The commands that write an adapter, and the machine-wide writer lock they hold for the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the command, with its "=" argument (null when there is none) and the words that follow its command
// word, may write an adapter (its NVM, options, firmware state or settings). Query and listing forms of commands
// that also configure write nothing.
bool command_writes_adapter(int command_index, const char* argument, const std::vector<std::string>& words);

// Takes the writer lock for a command that writes an adapter, before its first write. 0 when the run may go on;
// otherwise the busy line has been printed and the exit code is returned.
int32_t qrelnvm_take_writer_lock(int command_index, const char* argument, const std::vector<std::string>& words);
