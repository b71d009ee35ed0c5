// The install log the firmware keeps in NVM item type 1: one line per install attempt,
// "<date time>\t<description>\t<package version>\t<items written>\t<Success|Failed>\tF\n", where the last field
// is the mark the tool turns into '0' once it has reported the line.
#pragma once

#include <cstdint>
#include <string>

#include "sim/firmware_state.h"
#include "sim/nvm_image.h"

namespace sim {

constexpr uint32_t INSTALL_LOG_ROOM = 4096;

// The firmware's clock: the time SetFwTime last set, else (never set) the machine's time in UTC.
FirmwareTime firmware_clock(const FirmwareState& fw);

// The line of one attempt. Empty texts are replaced, so that no field is empty.
std::string install_log_line(const FirmwareTime& when, const std::string& description, const std::string& version,
                             uint32_t items_written, bool success);
// Appends the line to the log (made when absent), dropping whole lines from the front while the text does not
// fit the item's room. The text is NUL padded to a multiple of 4. 0, or a driver error.
uint16_t append_install_log(NvmImage& nvm, const std::string& line);

}  // namespace sim
