// The four numbers of a version text written "a.b.c.d".
#pragma once

// Reads "%d.%d.%d.%d" from `text` into `fields`; a field the text does not give is 0.
void read_version_fields(const char* text, int fields[4]);
