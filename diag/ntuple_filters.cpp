// add_ntuple_filter and free_ntuple_filter: they find the adapter and ask whether it takes ntuple filters; this
// platform offers no such query, so both report that filters are not supported.
#include <cstdio>

#include "common/command_ids.h"
#include "diag/service_commands.h"
#include "device/option_request.h"
#include "device/platform_services.h"
#include "device/selection.h"
#include "image/status_codes.h"

namespace {
constexpr int32_t NTUPLE_DEVICE_NOT_FOUND = 17;
constexpr int32_t NTUPLE_NOT_SUPPORTED = 2;
}  // namespace

int32_t qrelnvm_ntuple_filter_command(const char* selector, int command_index) {
    bool supported = false;
    nvm_option_request target{};
    if (qrel_nvm_fill_option_target(selector, selection_mode, target) != 0) {
        std::fputs("Specified device not found.\n", stderr);
        return NTUPLE_DEVICE_NOT_FOUND;
    }
    const int32_t status = qrel_nvm_unsupported_op(selector, target.pci_domain, target.pci_bus, target.pci_device,
                                                   target.pci_function, &supported);
    if (status != 0 || !supported) {
        std::fputs(command_index == CMD_ADD_NTUPLE_FILTER ? "Error: ntuple filter is not supported on this Hardware.\n"
                                                          : "Error: ntuple filter is not supported on this device.\n",
                   stdout);
        return NTUPLE_NOT_SUPPORTED;
    }
    // The filter requests themselves are not offered on this platform either.
    return HVCRETVAL_UNSUPPORTED_PLATFORM;
}
