// NVM directory entries, the item types with their names, and the type classes.
#pragma once

#include <cstddef>
#include <cstdint>

// The 24-byte directory entry, as the adapter's directory and a package manifest carry it (little-endian).
struct nvm_dir_entry {
    uint16_t type;
    uint16_t ordinal;
    uint16_t ext;   // extension flags: bit 0 Inactive, bit 1 Update; part of the item's identity
    uint16_t attr;  // attribute flags: bit 0 No-Chksum, 1 Prop-Stream, 2 IPv4, 3 IPv6, 4 Trailer
    uint32_t location;
    uint32_t length;       // room reserved for the item
    uint32_t data_length;  // bytes of data held
    uint32_t checksum;     // CRC-32 of the data
};

constexpr size_t NVM_DIR_ENTRY_SIZE = 24;

enum : uint16_t {
    NVM_EXT_INACTIVE = 0x0001,
    NVM_EXT_UPDATE = 0x0002,
};

enum : uint16_t {
    NVM_ATTR_NO_CHKSUM = 0x0001,
    NVM_ATTR_PROP_STREAM = 0x0002,
    NVM_ATTR_IPV4 = 0x0004,
    NVM_ATTR_IPV6 = 0x0008,
    NVM_ATTR_TRAILER = 0x0010,
};

// Item types that other code names.
enum nvm_item_type : uint16_t {
    NVM_TYPE_UNUSED = 0,
    NVM_TYPE_PKGLOG = 1,
    NVM_TYPE_UPDATE = 2,
    NVM_TYPE_ZUNTAPATCH = 3,
    NVM_TYPE_ZUNTABOOT = 4,
    NVM_TYPE_VPD = 5,
    NVM_TYPE_MBA = 6,
    NVM_TYPE_AVS = 7,
    NVM_TYPE_PCIEUCODE = 8,
    NVM_TYPE_PORTMACRO = 9,
    NVM_TYPE_APEFW = 10,
    NVM_TYPE_APEPATCH = 11,
    NVM_TYPE_PESKFW = 12,
    NVM_TYPE_PESKPATCH = 13,
    NVM_TYPE_LIDUFW = 14,
    NVM_TYPE_LIDUPATCH = 15,
    NVM_TYPE_VOSKFW = 16,
    NVM_TYPE_VOSKPATCH = 17,
    NVM_TYPE_ZUNTAFMSG = 18,
    NVM_TYPE_OSD = 19,
    NVM_TYPE_PCICFG = 20,
    NVM_TYPE_PHYUCODE = 21,
    NVM_TYPE_ISCSIBOOT = 22,
    NVM_TYPE_ISCSICFG = 26,
    NVM_TYPE_EXTPHYFW = 27,
    NVM_TYPE_MODPARTNUMS = 28,
    NVM_TYPE_SHAREDCFG = 40,
    NVM_TYPE_PORTCFG = 41,
    NVM_TYPE_FUNCCFG = 42,
    NVM_TYPE_CFGTABLE = 43,
    NVM_TYPE_QOSCFG = 44,
    NVM_TYPE_CFGJOURNAL = 45,
    NVM_TYPE_SYSTEMCFG = 46,
    NVM_TYPE_FACTORYCFG = 47,
    NVM_TYPE_MGMTCFG = 48,
    NVM_TYPE_MGMTDATA = 49,
    NVM_TYPE_WEBDATA = 50,
    NVM_TYPE_WEBMETA = 51,
    NVM_TYPE_EVENTLOG = 52,
    NVM_TYPE_AUDITLOG = 53,
    NVM_TYPE_VDACFG = 54,
    NVM_TYPE_LLDPCFG = 55,
    NVM_TYPE_ASNDATA = 57,
    NVM_TYPE_OOBM_MGMT = 58,
    NVM_TYPE_MCUPATCH = 59,
    NVM_TYPE_QOSPROFILES = 60,
    NVM_TYPE_SBIIMAGE = 61,
    NVM_TYPE_SRTIMAGE = 62,
    NVM_TYPE_CRTIMAGE = 63,
    NVM_TYPE_OOBMSSHCFG = 64,
    NVM_TYPE_OOBMCFG = 65,
    NVM_TYPE_CRASHDMPFW = 66,
    NVM_TYPE_CRASHDMPDATA = 67,
    NVM_TYPE_PREDEFPFX = 68,
    NVM_TYPE_HUFFMANPFX = 69,
    NVM_TYPE_CFGPATCH = 70,
    NVM_TYPE_PFXFEATURE = 71,
    NVM_TYPE_PFXRECIM = 72,
    NVM_TYPE_PFXRECSAT = 73,
    NVM_TYPE_PFXRECCT = 74,
    NVM_TYPE_ELFCOREDUMP = 75,
    NVM_TYPE_KORDARMCFG = 76,
    NVM_TYPE_SECURITYCFG = 77,
    NVM_TYPE_SRTLIVEPATCH = 78,
    NVM_TYPE_CRTLIVEPATCH = 79,
    NVM_TYPE_CERTCHAIN = 80,
    NVM_TYPE_FRU = 81,
    NVM_TYPE_ONBOARDCFG = 82,
    NVM_TYPE_ZUNTALIVEPATCH = 83,
    NVM_TYPE_CERTALIAS = 84,
    NVM_TYPE_CERTCUST = 85,
};

constexpr uint16_t NVM_TYPE_LAST_NAMED = 85;

// Reads and writes the 24 bytes of an entry, field by field, little-endian. `bytes` holds at least 24 bytes.
nvm_dir_entry nvm_dir_entry_from_bytes(const uint8_t* bytes);
void nvm_dir_entry_to_bytes(const nvm_dir_entry& entry, uint8_t* bytes);

// The long name; for a type with no name "<Unrecognized directory entry type: %u>" in a static buffer.
const char* qrelnvmGetDirTypeName(uint32_t type);
// The short name, or nullptr for a type with no name.
const char* qrelnvmGetDirTypeAbbrev(uint32_t type);

// "Inactive " and "Update " for the set bits, into the caller's buffer; returns the buffer.
char* nvm_ext_flags_text(uint16_t flags, char* buffer, size_t size);
// "No-Chksum ", "Prop-Stream ", "IPv4 ", "IPv6 " and "Trailer " for the set bits; returns the buffer.
char* nvm_attr_flags_text(uint16_t flags, char* buffer, size_t size);

// The type classes that validation, versions and packages test against.
bool is_firmware_image_type(uint32_t type);
bool is_header_signed_type(uint32_t type);
bool is_trailer_signed_type(uint32_t type);
