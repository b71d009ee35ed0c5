#include "pkgkit/images.h"

namespace pkgkit {

bytes make_signature(Signer signer, const uint8_t* data, size_t n) {
    bytes sig;
    switch (signer) {
    case Signer::good: sig = signing_key().sign(data, n); break;
    case Signer::foreign: sig = foreign_key().sign(data, n); break;
    case Signer::short_key: sig = short_key().sign(data, n); break;
    case Signer::sha1_digest_info:
        sig = signing_key().sign_digest_info(sha1_algorithm_der(), bytes(20, 0x11));
        break;
    case Signer::none: break;
    }
    bytes out(256 - (sig.size() < 256 ? sig.size() : 256), 0);
    append(out, sig);
    return out;
}

bytes bin_image(const BinImage& desc) {
    bytes b = {'H', 'V', 'C', 0x1A, desc.flags, desc.code_type, desc.device, desc.media};
    if (desc.flags & 0x10) {
        append_text(b, "", 16);
        put32(b, 20, desc.block_offset);
        for (int i = 3; i >= 0; --i) b.push_back(0);
        b.resize(desc.block_offset, 0);
        bytes block(14, 0);
        for (int i = 0; i < 4; ++i) put16(block, 6 + size_t(2 * i), desc.numbers[i]);
        append(b, block);
        append_text(b, desc.version_text, 32);
    } else {
        append_text(b, desc.version_text, 16);
        for (int i = 3; i >= 0; --i) b.push_back(desc.numbers[i]);
    }
    for (size_t i = 0; i < desc.payload_size; ++i) b.push_back(uint8_t(i * 7));
    append(b, make_signature(desc.signer, b.data(), b.size()));
    append32(b, crc32(b) ^ (desc.bad_crc ? 1u : 0u));
    return b;
}

bytes trailer_image(const TrailerImage& desc) {
    bytes b = desc.payload;
    if (desc.trailer_length >= 288) append(b, make_signature(desc.signer, b.data(), b.size()));
    bytes tail(32, 0);
    tail[2] = desc.kind;
    tail[3] = uint8_t(desc.version.size());
    for (size_t i = 0; i < desc.version.size() && i < 16; ++i) tail[4 + i] = desc.version[i];
    put16(tail, 20, desc.image_type);
    put16(tail, 22, desc.trailer_length);
    tail[24] = 'T';
    tail[25] = 'r';
    tail[26] = 'l';
    tail[27] = 'r';
    append(b, bytes(tail.begin(), tail.begin() + 28));
    append32(b, crc32(b) ^ (desc.bad_crc ? 1u : 0u));
    return b;
}

bytes marker_image(uint16_t type, uint32_t version, size_t size) {
    bytes b(size, 0x33);
    size_t at = type == 61 ? 256 : 0;
    if (size >= at + 4) put32(b, at, 0xA5A5A5A5u);
    if (size >= at + 60) put32(b, at + 56, version);
    if (size >= at + 64) put32(b, at + 60, 0x45F2D99Au);
    return b;
}

namespace {

bytes vpd_fields(const std::vector<VpdField>& fields) {
    bytes b;
    for (const auto& f : fields) {
        b.push_back(uint8_t(f.keyword[0]));
        b.push_back(uint8_t(f.keyword[1]));
        b.push_back(uint8_t(f.data.size()));
        append(b, f.data);
    }
    return b;
}

}  // namespace

bytes vpd_item(const VpdImage& desc) {
    bytes img;
    img.push_back(0x82);
    append16(img, uint16_t(desc.id.size()));
    img.insert(img.end(), desc.id.begin(), desc.id.end());
    bytes ro = vpd_fields(desc.read_only);
    img.push_back(0x90);
    append16(img, uint16_t(ro.size() + 4));
    append(img, ro);
    img.push_back('R');
    img.push_back('V');
    img.push_back(1);
    uint8_t sum = 0;
    for (uint8_t x : img) sum = uint8_t(sum + x);
    img.push_back(uint8_t(-sum + desc.checksum_adjust));
    if (!desc.writable.empty() || desc.rw_room > 0) {
        bytes rw = vpd_fields(desc.writable);
        if (desc.rw_room > 0) {
            rw.push_back('R');
            rw.push_back('W');
            rw.push_back(uint8_t(desc.rw_room));
            rw.resize(rw.size() + desc.rw_room, 0);
        }
        img.push_back(0x91);
        append16(img, uint16_t(rw.size()));
        append(img, rw);
    }
    if (desc.with_end) img.push_back(0x78);
    bytes item;
    append32(item, desc.version);
    append(item, img);
    return item;
}

bytes option_rom(const std::vector<RomImage>& images) {
    bytes b;
    for (const auto& im : images) {
        size_t start = b.size();
        b.resize(start + size_t(im.units) * 512, 0);
        b[start] = 0x55;
        b[start + 1] = 0xAA;
        // The maker's version structure at 0x40, the PCIR structure at 0x80.
        put16(b, start + 8, 0x40);
        put16(b, start + 24, 0x80);
        size_t v = start + 0x40;
        b[v + 28] = uint8_t(im.primary[2]);
        b[v + 29] = uint8_t(im.primary[1]);
        put16(b, v + 30, im.primary[0]);
        size_t p = start + 0x80;
        b[p] = 'P';
        b[p + 1] = 'C';
        b[p + 2] = 'I';
        b[p + 3] = 'R';
        put16(b, p + 16, im.units);
        put16(b, p + 18, im.revision);
        b[p + 20] = im.code_type;
        b[p + 21] = im.last ? 0x80 : 0x00;
    }
    return b;
}

bytes install_log(const std::vector<std::vector<std::string>>& lines) {
    std::string text;
    for (const auto& line : lines) {
        for (size_t i = 0; i < line.size(); ++i) text += (i ? "\t" : "") + line[i];
        text += "\n";
    }
    return bytes(text.begin(), text.end());
}

}  // namespace pkgkit
