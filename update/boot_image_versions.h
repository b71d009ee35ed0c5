// The versions of both copies of each boot image, as the device page and pkgver show them.
#pragma once

// Prints "Primary/Secondary SBI/SRT/CRT Version" lines for the copies whose version can be read.
void qrelnvm_show_boot_image_versions(const char* adapter);
