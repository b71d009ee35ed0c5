// The command words in their fixed order, the words refused on this platform, and which commands need an adapter.
#pragma once

#include <cstdint>

constexpr int QRELNVM_COMMAND_COUNT = 50;
constexpr int QRELNVM_REFUSED_COUNT = 9;

// A command's position in command_table is its command_index.
enum command_index_value : int {
    CMD_MAIN_HELP = 0,
    CMD_VERSION = 1,
    CMD_DEVID = 2,
    CMD_PKGVER = 3,
    CMD_BACKUP = 4,
    CMD_INSTALL = 5,
    CMD_VERIFY = 6,
    CMD_LISTDEV = 7,
    CMD_SETOPTION = 8,
    CMD_GETOPTION = 9,
    CMD_CFGTUNNEL = 10,
    CMD_MODULEINFO = 11,
    CMD_COREDUMP = 12,
    CMD_OPTIONHELP = 13,
    CMD_ETHER_SERDES_EYE_DIAGRAM = 14,
    CMD_RESET = 15,
    CMD_PCI_EYE_DIAGRAM = 16,
    CMD_RESMGMT = 17,
    CMD_SAVEOPTIONS = 18,
    CMD_DEVICE_TEMPERATURE = 19,
    CMD_PCIE_COUNTERS = 20,
    CMD_VF = 21,
    CMD_DEVICE_INFO = 22,
    CMD_GET_BACKUP_POWER_CONFIG = 23,
    CMD_SET_BACKUP_POWER_CONFIG = 24,
    CMD_PCI_EYE_SCOPE = 25,
    CMD_PRBS_TEST = 26,
    CMD_ADD_NTUPLE_FILTER = 27,
    CMD_FREE_NTUPLE_FILTER = 28,
    CMD_RESTORE_FACTORY_DEFAULTS = 29,
    CMD_LOOPBACK = 30,
    CMD_FW_SYNC = 31,
    CMD_DEVICE_HEALTH_CHECK = 32,
    CMD_DSCDUMP = 33,
    CMD_LIST = 34,
    CMD_VIEW = 35,
    CMD_SET_TXFIR = 36,
    CMD_GET_TXFIR = 37,
    CMD_MH_PF_ALLOC = 38,
    CMD_MSIX_MAX_VECTORS = 39,
    CMD_LIVEPATCH = 40,
    CMD_TSIO_FUNCTION_PIN = 41,
    CMD_DUTY_CYCLE = 42,
    CMD_DLL_SOURCE = 43,
    CMD_CERT_PROVISION_STATE = 44,
    CMD_GET_PTP_EXTENDED = 45,
    CMD_SET_PTP_EXTENDED = 46,
    CMD_NVM_MEASUREMENT = 47,
    CMD_SET_SYNC_ETHERNET = 48,
    CMD_GET_SYNC_ETHERNET = 49,
};

extern const char* const command_table[QRELNVM_COMMAND_COUNT];
extern const char* const refused_command_words[QRELNVM_REFUSED_COUNT];

// Commands 0 to 35 that need no adapter, as bits; every command above 35 needs one.
constexpr uint64_t QRELNVM_NO_ADAPTER_MASK = 0xC000008EEull;

bool command_needs_adapter(int command_index);
// The command_index of a word (exact, case-sensitive), or -1.
int command_lookup(const char* word);
// True when `word` (the text before any "=") is one of the refused words.
bool is_refused_command(const char* word);
