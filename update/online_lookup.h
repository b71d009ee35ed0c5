// The online package lookup of install -online: the adapter's firmware metadata from the document search service,
// then the package it names, downloaded into the current directory.
#pragma once

#include <cstdint>
#include <string>

#include "common/option_block.h"
#include "device/device_record.h"

// Results of the two steps.
constexpr int32_t ONLINE_NO_VERSION = 14;      // the metadata could not be had or names no version
constexpr int32_t ONLINE_NO_PACKAGE_URL = 3;   // the metadata cannot be read or names no package URL
constexpr int32_t ONLINE_DOWNLOAD_FAILED = 4;  // the package download failed or was refused

extern const char* const ONLINE_METADATA_FILE;  // "hlvn_metadata.json"

// "PCI-ID=vvvv:dddd:ssss:iiii": the adapter's PCI vendor, device, subsystem vendor and subsystem ids.
std::string qrelnvm_online_query(const device_record& record);
// "HVC<vendor><device>.pkg", both ids in lower-case hexadecimal without padding.
std::string qrelnvm_online_package_name(uint16_t vendor_id, uint16_t device_id);

// Downloads the adapter's metadata into ONLINE_METADATA_FILE, which stays for qrelnvm_fetch_fw_url, and checks that
// it names a version. Returns 0 or ONLINE_NO_VERSION.
[[nodiscard]] int32_t qrelnvm_fetch_fw_version(const device_record& record);
// Reads the package URL from the metadata (deleting the file) and downloads the package; on success the first
// name of `files` becomes the downloaded file's. Returns 0, ONLINE_NO_PACKAGE_URL or ONLINE_DOWNLOAD_FAILED.
[[nodiscard]] int32_t qrelnvm_fetch_fw_url(const device_record& record, package_file_list& files);
