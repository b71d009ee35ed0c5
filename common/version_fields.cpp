// The four numbers of a version text written "a.b.c.d".
#include "common/version_fields.h"

#include <cstdio>

void read_version_fields(const char* text, int fields[4]) {
    fields[0] = fields[1] = fields[2] = fields[3] = 0;
    std::sscanf(text, "%d.%d.%d.%d", &fields[0], &fields[1], &fields[2], &fields[3]);
}
