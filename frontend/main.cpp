// Process entry: the runtime's wildcard expansion, then the program's run sequence, whose result becomes the
// process's exit status.
#include <vector>

#include "frontend/program.h"
#include "frontend/wildcard_args.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    std::vector<std::string> args = expand_wildcard_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    return platform::process_exit_status(qrelnvm_main(static_cast<int>(args.size()), pointers.data()));
}
