// The runtime's expansion of wildcard arguments, done before the program's own sequence starts.
#pragma once

#include <string>
#include <vector>

// Every argument after the program name that holds `*` or `?` is replaced by the sorted paths of the matching
// files; an argument that matches nothing stays as it is. The program name is kept first.
std::vector<std::string> expand_wildcard_arguments(int argc, char** argv);
