#include "frontend/command_table.h"

#include <cstring>

const char* const command_table[QRELNVM_COMMAND_COUNT] = {
    "-h",
    "version",
    "devid",
    "pkgver",
    "backup",
    "install",
    "verify",
    "listdev",
    "setoption",
    "getoption",
    "cfgtunnel",
    "moduleinfo",
    "coredump",
    "optionhelp",
    "ether_serdes_eye_diagram",
    "reset",
    "pci_eye_diagram",
    "resmgmt",
    "saveoptions",
    "device_temperature",
    "pcie_counters",
    "vf",
    "device_info",
    "get_backup_power_config",
    "set_backup_power_config",
    "pci_eye_scope",
    "prbs_test",
    "add_ntuple_filter",
    "free_ntuple_filter",
    "restore_factory_defaults",
    "loopback",
    "fw_sync",
    "device_health_check",
    "dscdump",
    "list",
    "view",
    "set_txfir",
    "get_txfir",
    "mh_pf_alloc",
    "msix_max_vectors",
    "livepatch",
    "tsio_function_pin",
    "duty_cycle",
    "dll_source",
    "cert_provision_state",
    "get_ptp_extended",
    "set_ptp_extended",
    "nvm_measurement",
    "set_sync_ethernet",
    "get_sync_ethernet",
};

const char* const refused_command_words[QRELNVM_REFUSED_COUNT] = {
    "cfgtunnel",  "add_tunnel_redirect",      "del_tunnel_redirect", "query_tunnel_redirect", "moduleinfo",
    "ether_serdes_eye_diagram", "pci_eye_diagram", "vf", "msix_max_vectors",
};

bool command_needs_adapter(int command_index) {
    if (command_index < 0 || command_index >= QRELNVM_COMMAND_COUNT) return false;
    if (command_index > 35) return true;
    return ((QRELNVM_NO_ADAPTER_MASK >> command_index) & 1u) == 0;
}

int command_lookup(const char* word) {
    if (word == nullptr) return -1;
    for (int i = 0; i < QRELNVM_COMMAND_COUNT; ++i) {
        if (std::strcmp(command_table[i], word) == 0) return i;
    }
    return -1;
}

bool is_refused_command(const char* word) {
    if (word == nullptr) return false;
    for (const char* refused : refused_command_words) {
        if (std::strcmp(refused, word) == 0) return true;
    }
    return false;
}
