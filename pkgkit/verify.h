// Checking signed images and whole packages on their own terms, for the simulated firmware and the tests:
// CRC-32, SHA-256 and RSA through the crypto library, against the public key the firmware trusts (the public
// half of the test signing key). Shares no code with the tool's checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pkgkit/reader.h"

namespace pkgkit {

// True when the 256-byte PKCS#1 v1.5 signature over the SHA-256 of the data is the trusted key's.
bool verify_signature(const uint8_t* data, size_t n, const uint8_t* signature);

// An image that starts with a BIN header ("HVC" 0x1A, device 19) and ends with its signature and CRC-32.
bool verify_bin_image(const uint8_t* image, size_t n);
// An image that ends with a signed 288-byte trailer ("Trlr", CRC-32 of everything before it).
bool verify_trailer_image(const uint8_t* image, size_t n);
// Either of the two signed layouts.
bool verify_signed_image(const uint8_t* image, size_t n);

// The directory type an image claims for itself (BIN code type or trailer image type), 0 when none.
uint16_t image_claimed_type(const uint8_t* image, size_t n);

// Type classes of the NVM item types.
bool is_firmware_image(uint16_t type);
bool is_header_signed(uint16_t type);
bool is_trailer_signed(uint16_t type);

// One item's data checked against its directory entry: CRC-32 unless exempt, and for firmware images the
// signature, the marker words and the type the image claims.
bool verify_item(const RecordEntry& entry, const uint8_t* data);

// A whole package of exactly `length` bytes: readable, every record within the package with a known directive,
// no Patch directive on a firmware image, no empty item, data inside the package before its trailer and sound,
// no conflicting duplicates, the package checksum.
struct PackageCheck {
    bool sound = false;
    int bad_record = -1;  // the record at fault, -1 when the fault is not in a record
};
PackageCheck verify_package(const uint8_t* pkg, size_t length);

// The PCI device ids the package names (property 2); empty when it names none, which applies to every device.
std::vector<uint16_t> package_device_ids(const uint8_t* pkg, size_t length);
bool package_applies_to(const uint8_t* pkg, size_t length, uint16_t device_id);

}  // namespace pkgkit
