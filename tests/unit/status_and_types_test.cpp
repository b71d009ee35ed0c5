// Status code names, and the NVM item types: names, flag texts, classes and the directory entry's bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "image/nvm_types.h"
#include "image/status_codes.h"

namespace {

// The status table as it is defined, code and printed name.
const std::map<int, std::string> kExpectedStatusNames = {
    {0, "SUCCESS"}, {-1, "FAILURE"}, {-2, "UNSUPPORTED_COMMAND"}, {-3, "MALLOC_FAILURE"},
    {-4, "INSUFFICIENT_SPACE"}, {-5, "INVALID_INDEX_PARAMETER"}, {-6, "INVALID_OFFSET_PARAMETER"},
    {-7, "INVALID_BIT_PARAMETER"}, {-8, "INVALID_PARAMETER_VALUE"}, {-9, "INVALID_LENGTH"},
    {-10, "INVALID_LENGTH_PARAMETER"}, {-11, "INVALID_POINTER_PARAMETER"}, {-12, "INVALID_FILENAME_PARAMETER"},
    {-13, "INVALID_TYPE_PARAMETER"}, {-14, "INVALID_PREREQUISITE"}, {-16, "INVALID_PARAMETER"},
    {-17, "INVALID_TAG"}, {-18, "INVALID_END_TAG"}, {-19, "INVALID_STRING"}, {-20, "INVALID_FILE_HEADER"},
    {-21, "INVALID_SIGNATURE"}, {-22, "INVALID_PROP_STREAM"}, {-23, "INVALID_PROP_LENGTH"},
    {-24, "INVALID_MANIFEST"}, {-25, "INVALID_TRAILER"}, {-26, "INVALID_CHECKSUM"},
    {-27, "INVALID_ITEM_CHECKSUM"}, {-28, "INVALID_DATA_LENGTH"}, {-29, "INVALID_RSA_SIGNATURE"},
    {-30, "INVALID_SYNTAX"}, {-31, "INVALID_DIRECTIVE"}, {-32, "INVALID_DATA_OFFSET"},
    {-40, "DEVICE_LIBRARY_QUERY_FAILURE"}, {-41, "DEVICE_DRIVER_INTERFACE_FAILURE"},
    {-49, "NO_SUPPORTED_DEVICES_FOUND"}, {-50, "UNSUPPORTED_CHIP_REV"}, {-51, "UNSUPPORTED_DEVICE_ID"},
    {-52, "UNSUPPORTED_SUBSYS_VENDOR"}, {-53, "UNSUPPORTED_SUBSYS_ID"}, {-54, "UNSUPPORTED_UPGRADE"},
    {-55, "UNSUPPORTED_DOWNGRADE"}, {-57, "UNSUPPORTED_FILE_TYPE"}, {-58, "UNSUPPORTED_OPERATION"},
    {-59, "UNSUPPORTED_PLATFORM"}, {-60, "DUPLICATE_ITEM"}, {-61, "ZERO_LENGTH_ITEM"},
    {-62, "UNSUPPORTED_DETAIL"}, {-63, "OVERLAPPING_ITEM"}, {-64, "PREREQUISITES_NOT_MET"},
    {-70, "UNEXPECTED_DATA"}, {-71, "INSTALL_CHECKSUM_ERROR"}, {-72, "INSTALL_DATA_ERROR"},
    {-73, "INSTALL_AUTHENTICATION_ERROR"}, {-80, "ITEM_NOT_FOUND"}, {-81, "RESOURCE_NOT_FOUND"},
    {-82, "TERMINATOR_NOT_FOUND"}, {-83, "END_TAG_NOT_FOUND"}, {-84, "CHECKSUM_NOT_FOUND"},
    {-85, "TRAILER_NOT_FOUND"}, {-86, "HEADER_NOT_FOUND"}, {-87, "SIGNATURE_NOT_FOUND"},
    {-88, "VERSION_INFO_NOT_FOUND"}, {-89, "ITEM_LOCKED"}, {-100, "FILE_ACCESS_FAILURE"},
    {-101, "FILE_OPEN_FAILURE"}, {-102, "FILE_SEEK_FAILURE"}, {-103, "FILE_READ_FAILURE"},
    {-104, "FILE_WRITE_FAILURE"}, {-105, "FILE_TRUNCATE_FAILURE"}, {-120, "SOCKET_FAILURE"},
    {-130, "OPTION_NOTSUPPORTED"}, {-131, "OPTION_MULTINSTANCE_FAILURE"}, {-132, "OPTION_ARRAYTYPE_FAILURE"},
    {-133, "QREL_LFC_DRIVER_NOT_LOADED"}, {-134, "INTERFACE_LINK_DOWN"}, {-135, "DEVICE_RESET_FAILURE"},
    {-136, "LIVE_FW_UPDATE_NOT_SUPPORTED"}, {-137, "PF_INITIALIZATION_FAILURE"},
    {-138, "VF_INITIALIZATION_FAILURE"}, {-139, "FW_SYNC_FAILED"},
    {-140, "DEVICE_RESET_NVM_OPTION_NOT_ENABLED"}, {-141, "GRCP_UNLOCKED_FAILED"}, {-142, "REG_READ_FAILED"},
    {-143, "REG_WRITE_FAILED"}, {-144, "INVALID_FW_PROC_TYPE"}, {-145, "FASTBOOT_FAILED"},
    {-146, "READ_FASTBOOT_HDR_FAILED"}, {-147, "INVALID_FASTBOOT_HDR_SIGNATURE"},
    {-148, "INVALID_NUM_OF_IMAGES"}, {-149, "DOWNLOAD_SRAM_IMAGE_FAILED"}, {-150, "VELKAN_RESET_FAILED"},
    {-151, "NVM_INSTALL_UPDATE_CMD_ERR_CODE_ANTI_ROLLBACK"}, {-152, "NVM_INSTALL_UPDATE_CMD_ERR_CODE_NO_SPACE"},
    {-153, "NVM_INSTALL_UPDATE_CMD_ERR_CODE_FRAG_ERR"}, {-154, "NVM_MOD_SECURITY_VIOLATION"},
    {-155, "NVM_INSTALL_UPDATE_ERR_CODE_NO_VOLTREG_SUPPORT"}, {-156, "UNSUPPORTED_VOLTAGE_REGULATOR"},
    {-157, "NVM_WRITE_CMD_ERR_CODE_FRAG_ERR"}, {-158, "NVM_WRITE_CMD_ERR_CODE_NO_SPACE"}, {-200, "CAP"},
};

}  // namespace

TEST(StatusCodes, EveryCodeInTheRangeHasExactlyItsName) {
    ASSERT_EQ(kExpectedStatusNames.size(), 100u);
    for (int code = 5; code >= -205; --code) {
        auto it = kExpectedStatusNames.find(code);
        const char* name = retval_name(code);
        if (it == kExpectedStatusNames.end()) {
            EXPECT_EQ(name, nullptr) << code;
        } else {
            ASSERT_NE(name, nullptr) << code;
            EXPECT_EQ(name, it->second) << code;
            EXPECT_STREQ(qrelnvmGetRetValString(code), name);
        }
    }
}

TEST(StatusCodes, UnknownCodesAreSpelledOut) {
    EXPECT_STREQ(retval_string(-15), "Unknown: -15");
    EXPECT_STREQ(retval_string(7), "Unknown: 7");
    EXPECT_STREQ(qrelnvmGetRetValString(-2147483647 - 1), "Unknown: -2147483648");
    EXPECT_STREQ(retval_string(-30), "INVALID_SYNTAX");
}

TEST(DirectoryTypes, NamesAndGaps) {
    int named = 0;
    for (uint32_t t = 0; t <= 100; ++t) {
        const bool unnamed = (t >= 23 && t <= 25) || (t >= 29 && t <= 39) || t == 56 || t > 85;
        EXPECT_EQ(qrelnvmGetDirTypeAbbrev(t) == nullptr, unnamed) << t;
        if (!unnamed) ++named;
    }
    EXPECT_EQ(named, 71);
    EXPECT_STREQ(qrelnvmGetDirTypeName(23), "<Unrecognized directory entry type: 23>");
    EXPECT_STREQ(qrelnvmGetDirTypeName(86), "<Unrecognized directory entry type: 86>");
    EXPECT_STREQ(qrelnvmGetDirTypeName(65535), "<Unrecognized directory entry type: 65535>");
    EXPECT_STREQ(qrelnvmGetDirTypeName(0), "Deleted directory entry, available for reuse");
    EXPECT_STREQ(qrelnvmGetDirTypeAbbrev(58), "OOBM-Mgmt");
    EXPECT_STREQ(qrelnvmGetDirTypeName(85), "Customer Certificates provisioned after mfg");
    EXPECT_STREQ(qrelnvmGetDirTypeAbbrev(85), "CertCust");
    EXPECT_STREQ(qrelnvmGetDirTypeName(19), "Ostrand");
    EXPECT_STREQ(qrelnvmGetDirTypeAbbrev(0), "unused");
}

TEST(DirectoryTypes, FlagTexts) {
    char buf[64];
    EXPECT_STREQ(nvm_ext_flags_text(0, buf, sizeof buf), "");
    EXPECT_STREQ(nvm_ext_flags_text(0xFFFF, buf, sizeof buf), "Inactive Update ");
    EXPECT_STREQ(nvm_attr_flags_text(0x11, buf, sizeof buf), "No-Chksum Trailer ");
    EXPECT_STREQ(nvm_attr_flags_text(0xFFE0, buf, sizeof buf), "");
    EXPECT_STREQ(nvm_attr_flags_text(0x1F, buf, sizeof buf), "No-Chksum Prop-Stream IPv4 IPv6 Trailer ");
    char small[6];
    EXPECT_STREQ(nvm_attr_flags_text(0x1F, small, sizeof small), "No-Ch");
}

TEST(DirectoryTypes, Classes) {
    auto members = [](bool (*test)(uint32_t)) {
        std::string out;
        for (uint32_t t = 0; t < 100; ++t)
            if (test(t)) out += std::to_string(t) + " ";
        return out;
    };
    EXPECT_EQ(members(is_firmware_image_type), "3 4 6 7 8 9 10 11 12 13 14 15 16 17 18 19 21 22 27 58 61 62 63 66 ");
    EXPECT_EQ(members(is_header_signed_type), "3 4 10 11 12 13 14 15 16 17 18 58 66 ");
    EXPECT_EQ(members(is_trailer_signed_type), "6 7 8 9 19 21 22 27 ");
}

TEST(DirectoryTypes, EntryBytesAreLittleEndianFieldByField) {
    const uint8_t bytes[24] = {0x05, 0x00, 0x02, 0x00, 0x01, 0x00, 0x11, 0x00, 0x00, 0x10, 0x00, 0x00,
                               0x00, 0x20, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE};
    nvm_dir_entry e = nvm_dir_entry_from_bytes(bytes);
    EXPECT_EQ(e.type, 5);
    EXPECT_EQ(e.ordinal, 2);
    EXPECT_EQ(e.ext, 1);
    EXPECT_EQ(e.attr, 0x11);
    EXPECT_EQ(e.location, 0x1000u);
    EXPECT_EQ(e.length, 0x2000u);
    EXPECT_EQ(e.data_length, 0x1234u);
    EXPECT_EQ(e.checksum, 0xDEADBEEFu);
    uint8_t back[24] = {};
    nvm_dir_entry_to_bytes(e, back);
    EXPECT_EQ(0, memcmp(bytes, back, 24));
}
