// qrelnvm_pkgbuild: makes package files and NVM item images from a JSON description, signed with the committed
// test key under tests/keys/ (built into the program), including deliberately broken variants.
//
//   qrelnvm_pkgbuild <description.json> <output file>
//
// A description holds "package" or "image", then optional "envelope" and "break", for example:
//   {"package": {"properties": [{"type": 9, "text": "1.0"}, {"type": 2, "u16": [5678]}, {"type": 3, "hex": "01"}],
//                "items": [{"type": 4, "directive": 0, "description": "boot", "attr": 0, "data": DATA,
//                           "length": 4096}],
//                "trailer_length": 4, "end_record": false, "part_one": 64, "part_two": 24, "first_offset": 20},
//    "envelope": {"length": 23, "version": 1, "bad_crc": false},
//    "break": [{"flip": 100, "mask": 1}, {"truncate": 160}, {"set_u32": [8, 1000]}, {"append": "00ff"}, "fix_crc"]}
// Numbers are whole numbers within their field's width. Beside the fields of the example, an item may set
// "ordinal", "ext", and what its record would say otherwise: "data_length", "location", "checksum"; the package
// "count" (N), "prop_end" (P) and "header_trailer" (T as written; the layout keeps "trailer_length"). A property
// takes "text", "u16" (a list) or "hex", and "length" for a length field that differs from its value.
// An item whose data is a trailer image sets attribute 0x10 ("attr": 16), the trailer flag: without it the tool
// refuses a firmware image of a trailer-signed type (7, 8, ...) as having no trailer.
// The changes of "break" apply in order to the finished bytes, envelope included; each is refused with a message
// when it does not fit them: "flip" (a byte offset, "mask" default 1), "truncate" (a length below the bytes'),
// "set_u32" (offset, value), "append" (hex), "fix_crc" (the package checksum made right again: the package after
// the envelope, when there is one, must still hold its header and a trailer of T >= 4 bytes at its end).
// DATA is one of: {"hex": ".."}, {"text": ".."}, {"fill": {"size": n, "byte": b}}, {"file": path},
//   {"bin": {"flags", "code_type", "device", "media", "version_text", "numbers": [a,b,c,d], "block_offset",
//            "payload_size", "signer": "good|foreign|short|sha1|none", "bad_crc"}},
//   {"trailer": {"payload": DATA, "kind", "version": "hex", "image_type", "trailer_length", "signer", "bad_crc"}},
//     "kind" says how the version bytes are shown: 0 text, 1 16-bit numbers a.b.c.d (the default), 2 hexadecimal,
//     3 boot code entries (8 bytes each); other kinds show "??" and the bytes in hexadecimal,
//   {"marker": {"type": 61|62|63, "version": u32, "size": n}},
//   {"vpd": {"version", "id", "read_only": [{"keyword": "PN", "text": ".."}], "writable": [..], "rw_room",
//            "end": true, "checksum_adjust": 0}},
//   {"rom": [{"code_type", "units" (1 or more), "revision", "last"}]}, {"log": [["col0", "col1", ...], ...]},
//   or a whole description with "package", whose bytes become the data.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "pkgkit/description.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <description.json> <output file>\n", argv[0]);
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        nlohmann::json desc = nlohmann::json::parse(in);
        pkgkit::bytes out = pkgkit::build_from_description(desc);
        std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        fprintf(stderr, "qrelnvm_pkgbuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
