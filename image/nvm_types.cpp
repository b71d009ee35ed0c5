#include "image/nvm_types.h"

#include <cstdio>

#include "common/byte_order.h"

namespace {

struct DirTypeNames {
    const char* long_name;
    const char* short_name;
};

// Indexed by type; types without names hold nullptr.
const DirTypeNames kDirTypeNames[NVM_TYPE_LAST_NAMED + 1] = {
    /*  0 */ {"Deleted directory entry, available for reuse", "unused"},
    /*  1 */ {"Package Installation Log", "pkgLog"},
    /*  2 */ {"Secure Update Staging Area", "update"},
    /*  3 */ {"Zunta Patch Firmware", "zuntaPatch"},
    /*  4 */ {"Zunta Boot Firmware", "zuntaBoot"},
    /*  5 */ {"Vital Product Data", "VPD"},
    /*  6 */ {"Multiple Boot Agent Expansion ROM", "MBA"},
    /*  7 */ {"Adaptive Voltage Scaling Firmware", "AVS"},
    /*  8 */ {"PCIe Microcode", "PCIEucode"},
    /*  9 */ {"Port Macro Firmware", "portMacro"},
    /* 10 */ {"Application Processing Engine Firmware", "apeFW"},
    /* 11 */ {"APE Patch Firmware", "apePatch"},
    /* 12 */ {"Pesk Firmware", "peskFW"},
    /* 13 */ {"Pesk Patch Firmware", "peskPatch"},
    /* 14 */ {"Lidu Firmware", "liduFW"},
    /* 15 */ {"Lidu Patch Firmware", "liduPatch"},
    /* 16 */ {"Vosk Firmware", "voskFW"},
    /* 17 */ {"Vosk Patch Firmware", "voskPatch"},
    /* 18 */ {"Zunta FMSG Firmware", "zuntaFMSG"},
    /* 19 */ {"Ostrand", "OSD"},
    /* 20 */ {"PCIe Configuration Data", "PCIcfg"},
    /* 21 */ {"Ravlo PHY Microcode", "PHYucode"},
    /* 22 */ {"iSCSI Boot Software Initiator", "iSCSIboot"},
    /* 23 */ {nullptr, nullptr},
    /* 24 */ {nullptr, nullptr},
    /* 25 */ {nullptr, nullptr},
    /* 26 */ {"iSCSI Boot Configuration Data", "iSCSIcfg"},
    /* 27 */ {"External PHY Firmware", "extPHYfw"},
    /* 28 */ {"Optical Modules Part Number List", "modPartNums"},
    /* 29 */ {nullptr, nullptr},
    /* 30 */ {nullptr, nullptr},
    /* 31 */ {nullptr, nullptr},
    /* 32 */ {nullptr, nullptr},
    /* 33 */ {nullptr, nullptr},
    /* 34 */ {nullptr, nullptr},
    /* 35 */ {nullptr, nullptr},
    /* 36 */ {nullptr, nullptr},
    /* 37 */ {nullptr, nullptr},
    /* 38 */ {nullptr, nullptr},
    /* 39 */ {nullptr, nullptr},
    /* 40 */ {"Shared Configuration Data", "sharedCfg"},
    /* 41 */ {"Port Configuration Data", "portCfg"},
    /* 42 */ {"Function Configuration Data", "funcCfg"},
    /* 43 */ {"Configuration Layout Table", "cfgTable"},
    /* 44 */ {"QOS Configuration Data", "QOScfg"},
    /* 45 */ {"Configuration Update Journal", "cfgJournal"},
    /* 46 */ {"System Configuration Data", "systemCfg"},
    /* 47 */ {"Factory Configuration Data", "factoryCfg"},
    /* 48 */ {"Out-of-band Management Configuration Data", "mgmtCfg"},
    /* 49 */ {"Out-of-band Management Data", "mgmtData"},
    /* 50 */ {"Out-of-band Management Web Data", "webData"},
    /* 51 */ {"Out-of-band Management Web Metadata", "webMeta"},
    /* 52 */ {"Out-of-band Management Event Log", "eventLog"},
    /* 53 */ {"Out-of-band Management Audit Log", "auditLog"},
    /* 54 */ {"Vardomi Agent Configuration", "VDAcfg"},
    /* 55 */ {"LLDP and DCBX Configuration Data", "LLDPcfg"},
    /* 56 */ {nullptr, nullptr},
    /* 57 */ {"ASN Configuration Data", "ASNdata"},
    /* 58 */ {"OOB-Management Application", "OOBM-Mgmt"},
    /* 59 */ {"MCU Patch", "MCUPatch"},
    /* 60 */ {"QoS Profiles Data", "QoSProfiles"},
    /* 61 */ {"SBI Image", "SBIImage"},
    /* 62 */ {"SRT Image", "SRTImage"},
    /* 63 */ {"CRT Image", "CRTImage"},
    /* 64 */ {"OOB-Management SSH Configuration", "oobmSshCfg"},
    /* 65 */ {"OOB-Management Configuration", "oobmCfg"},
    /* 66 */ {"Crash Dump Firmware", "CrashDmpFW"},
    /* 67 */ {"Crash Dump Data", "CrashDmpData"},
    /* 68 */ {"Predefined Compression Prefixes", "predefPfx"},
    /* 69 */ {"Huffman Compression Prefixes", "HuffmanPfx"},
    /* 70 */ {"Board Configuration Patch", "CfgPatch"},
    /* 71 */ {"Prefix Feature Config", "PfxFeature"},
    /* 72 */ {"Prefix Recognizer Instruction Memory", "PfxRecim"},
    /* 73 */ {"Prefix Recognizer Source Address Table", "PfxRecsat"},
    /* 74 */ {"Prefix Recognizer Coefficient Table", "PfxRecct"},
    /* 75 */ {"ElfCoredump", "ElfCoredump"},
    /* 76 */ {"KordaRmCfg", "KordaRmCfg"},
    /* 77 */ {"SecurityCfg", "SecurityCfg"},
    /* 78 */ {"Live Patch for SRT Image", "SRTLivePatch"},
    /* 79 */ {"Live Patch for CRT Image", "CRTLivePatch"},
    /* 80 */ {"Certificate Chain", "CertChain"},
    /* 81 */ {"FRU data in NVM", "FRU"},
    /* 82 */ {"Onboard configuration", "OnboardCfg"},
    /* 83 */ {"Live Patch for Zunta Image", "ZuntaLivePatch"},
    /* 84 */ {"Cached Alias Certificate", "CertAlias"},
    /* 85 */ {"Customer Certificates provisioned after mfg", "CertCust"},
};

char g_unrecognized_text[64];


}  // namespace

nvm_dir_entry nvm_dir_entry_from_bytes(const uint8_t* b) {
    nvm_dir_entry e{};
    e.type = le16_at(b);
    e.ordinal = le16_at(b + 2);
    e.ext = le16_at(b + 4);
    e.attr = le16_at(b + 6);
    e.location = le32_at(b + 8);
    e.length = le32_at(b + 12);
    e.data_length = le32_at(b + 16);
    e.checksum = le32_at(b + 20);
    return e;
}

void nvm_dir_entry_to_bytes(const nvm_dir_entry& e, uint8_t* b) {
    put_le16_at(b, e.type);
    put_le16_at(b + 2, e.ordinal);
    put_le16_at(b + 4, e.ext);
    put_le16_at(b + 6, e.attr);
    put_le32_at(b + 8, e.location);
    put_le32_at(b + 12, e.length);
    put_le32_at(b + 16, e.data_length);
    put_le32_at(b + 20, e.checksum);
}

const char* qrelnvmGetDirTypeName(uint32_t type) {
    if (type <= NVM_TYPE_LAST_NAMED && kDirTypeNames[type].long_name != nullptr) return kDirTypeNames[type].long_name;
    std::snprintf(g_unrecognized_text, sizeof g_unrecognized_text, "<Unrecognized directory entry type: %u>", type);
    return g_unrecognized_text;
}

const char* qrelnvmGetDirTypeAbbrev(uint32_t type) {
    if (type > NVM_TYPE_LAST_NAMED) return nullptr;
    return kDirTypeNames[type].short_name;
}

char* nvm_ext_flags_text(uint16_t flags, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return buffer;
    std::snprintf(buffer, size, "%s%s", (flags & NVM_EXT_INACTIVE) ? "Inactive " : "",
                  (flags & NVM_EXT_UPDATE) ? "Update " : "");
    return buffer;
}

char* nvm_attr_flags_text(uint16_t flags, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return buffer;
    std::snprintf(buffer, size, "%s%s%s%s%s", (flags & NVM_ATTR_NO_CHKSUM) ? "No-Chksum " : "",
                  (flags & NVM_ATTR_PROP_STREAM) ? "Prop-Stream " : "", (flags & NVM_ATTR_IPV4) ? "IPv4 " : "",
                  (flags & NVM_ATTR_IPV6) ? "IPv6 " : "", (flags & NVM_ATTR_TRAILER) ? "Trailer " : "");
    return buffer;
}

bool is_firmware_image_type(uint32_t t) {
    return t == 3 || t == 4 || (t >= 6 && t <= 19) || t == 21 || t == 22 || t == 27 || t == 58 || t == 61 ||
           t == 62 || t == 63 || t == 66;
}

bool is_header_signed_type(uint32_t t) { return t == 3 || t == 4 || (t >= 10 && t <= 18) || t == 58 || t == 66; }

bool is_trailer_signed_type(uint32_t t) {
    return t == 6 || t == 7 || t == 8 || t == 9 || t == 19 || t == 21 || t == 22 || t == 27;
}
