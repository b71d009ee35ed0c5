// Text comparison without regard to letter case, for keywords and file extensions typed in any case.
#pragma once

// Whether the two texts are equal when letters are compared without regard to case.
bool same_text_any_case(const char* a, const char* b);
