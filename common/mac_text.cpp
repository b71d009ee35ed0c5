// The MAC address as text (see mac_text.h).
#include "common/mac_text.h"

#include <cstdio>

void format_mac_text(const uint8_t mac[6], char* text, size_t room) {
    std::snprintf(text, room, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}
