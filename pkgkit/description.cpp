#include "pkgkit/description.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pkgkit/images.h"
#include "pkgkit/package.h"

namespace pkgkit {
namespace {

using nlohmann::json;

bytes hex_bytes(const std::string& hex) {
    bytes b;
    std::string digits;
    for (char c : hex)
        if (isxdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.size() % 2) throw std::runtime_error("odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2) b.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return b;
}

Signer signer_of(const json& j) {
    std::string s = j.value("signer", "good");
    if (s == "good") return Signer::good;
    if (s == "foreign") return Signer::foreign;
    if (s == "short") return Signer::short_key;
    if (s == "sha1") return Signer::sha1_digest_info;
    if (s == "none") return Signer::none;
    throw std::runtime_error("unknown signer " + s);
}

std::vector<VpdField> vpd_fields(const json& j) {
    std::vector<VpdField> out;
    for (const auto& f : j) {
        VpdField v;
        v.keyword = f.at("keyword").get<std::string>();
        if (v.keyword.size() != 2) throw std::runtime_error("a VPD keyword has two characters");
        v.data = f.contains("hex") ? hex_bytes(f["hex"]) : bytes();
        if (f.contains("text")) {
            std::string t = f["text"];
            v.data.assign(t.begin(), t.end());
        }
        out.push_back(v);
    }
    return out;
}

bytes data_of(const json& j);

bytes bin_of(const json& j) {
    BinImage s;
    s.flags = j.value("flags", s.flags);
    s.code_type = j.value("code_type", s.code_type);
    s.device = j.value("device", s.device);
    s.media = j.value("media", s.media);
    s.version_text = j.value("version_text", s.version_text);
    if (j.contains("numbers"))
        for (int i = 0; i < 4; ++i) s.numbers[i] = j["numbers"].at(size_t(i));
    s.block_offset = j.value("block_offset", s.block_offset);
    s.payload_size = j.value("payload_size", s.payload_size);
    s.signer = signer_of(j);
    s.bad_crc = j.value("bad_crc", false);
    return bin_image(s);
}

bytes trailer_of(const json& j) {
    TrailerImage s;
    if (j.contains("payload")) s.payload = data_of(j["payload"]);
    s.kind = j.value("kind", s.kind);
    if (j.contains("version")) s.version = hex_bytes(j["version"]);
    s.image_type = j.value("image_type", s.image_type);
    s.trailer_length = j.value("trailer_length", s.trailer_length);
    s.signer = signer_of(j);
    s.bad_crc = j.value("bad_crc", false);
    return trailer_image(s);
}

bytes vpd_of(const json& j) {
    VpdImage s;
    s.version = j.value("version", s.version);
    s.id = j.value("id", s.id);
    if (j.contains("read_only")) s.read_only = vpd_fields(j["read_only"]);
    if (j.contains("writable")) s.writable = vpd_fields(j["writable"]);
    s.rw_room = j.value("rw_room", s.rw_room);
    s.with_end = j.value("end", true);
    s.checksum_adjust = j.value("checksum_adjust", 0);
    return vpd_item(s);
}

bytes rom_of(const json& j) {
    std::vector<RomImage> images;
    for (const auto& r : j) {
        RomImage im;
        im.code_type = r.value("code_type", im.code_type);
        im.units = r.value("units", im.units);
        im.revision = r.value("revision", im.revision);
        im.last = r.value("last", false);
        images.push_back(im);
    }
    return option_rom(images);
}

bytes log_of(const json& j) {
    std::vector<std::vector<std::string>> lines;
    for (const auto& l : j) lines.push_back(l.get<std::vector<std::string>>());
    return install_log(lines);
}

bytes data_of(const json& j) {
    if (j.contains("hex")) return hex_bytes(j["hex"]);
    if (j.contains("text")) {
        std::string t = j["text"];
        return bytes(t.begin(), t.end());
    }
    if (j.contains("fill")) return bytes(j["fill"].at("size").get<size_t>(), j["fill"].value("byte", uint8_t(0)));
    if (j.contains("file")) {
        std::ifstream in(j["file"].get<std::string>(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + j["file"].get<std::string>());
        return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (j.contains("bin")) return bin_of(j["bin"]);
    if (j.contains("trailer")) return trailer_of(j["trailer"]);
    if (j.contains("marker"))
        return marker_image(j["marker"].at("type"), j["marker"].value("version", 0x01020304u),
                            j["marker"].value("size", size_t(512)));
    if (j.contains("vpd")) return vpd_of(j["vpd"]);
    if (j.contains("rom")) return rom_of(j["rom"]);
    if (j.contains("log")) return log_of(j["log"]);
    if (j.contains("package")) return build_from_description(j);
    throw std::runtime_error("unknown data description: " + j.dump());
}

Prop prop_of(const json& j) {
    Prop p{j.at("type").get<uint8_t>(), {}, {}};
    if (j.contains("text")) p = text_prop(p.type, j["text"]);
    if (j.contains("u16")) p = u16_prop(p.type, j["u16"].get<std::vector<uint16_t>>());
    if (j.contains("hex")) p.value = hex_bytes(j["hex"]);
    if (j.contains("length")) p.length = j["length"].get<uint16_t>();
    return p;
}

template <typename T>
void optional_field(const json& j, const char* name, std::optional<T>& out) {
    if (j.contains(name)) out = j[name].get<T>();
}

Item item_of(const json& j) {
    Item it;
    it.directive = j.value("directive", it.directive);
    it.description = j.value("description", it.description);
    it.type = j.at("type").get<uint16_t>();
    it.ordinal = j.value("ordinal", it.ordinal);
    it.ext = j.value("ext", it.ext);
    it.attr = j.value("attr", it.attr);
    if (j.contains("data")) it.data = data_of(j["data"]);
    optional_field(j, "length", it.length);
    optional_field(j, "data_length", it.data_length);
    optional_field(j, "location", it.location);
    optional_field(j, "checksum", it.checksum);
    return it;
}

bytes package_of(const json& j) {
    PackageDescription s;
    if (j.contains("properties"))
        for (const auto& p : j["properties"]) s.props.push_back(prop_of(p));
    s.end_record = j.value("end_record", false);
    if (j.contains("items"))
        for (const auto& it : j["items"]) s.items.push_back(item_of(it));
    s.trailer_length = j.value("trailer_length", s.trailer_length);
    s.part_one = j.value("part_one", s.part_one);
    s.part_two = j.value("part_two", s.part_two);
    s.first_offset = j.value("first_offset", s.first_offset);
    optional_field(j, "count", s.count);
    optional_field(j, "prop_end", s.prop_end);
    optional_field(j, "header_trailer", s.header_trailer);
    return package(s);
}

void apply_breaks(const json& list, bytes& b) {
    for (const auto& op : list) {
        if (op.is_string() && op == "fix_crc") {
            fix_pkg_crc(b);
        } else if (op.contains("flip")) {
            size_t at = op["flip"];
            if (at >= b.size()) throw std::runtime_error("flip beyond the end");
            b[at] ^= uint8_t(op.value("mask", 0x01));
        } else if (op.contains("truncate")) {
            b.resize(std::min<size_t>(b.size(), op["truncate"]));
        } else if (op.contains("set_u32")) {
            size_t at = op["set_u32"].at(0);
            if (at + 4 > b.size()) throw std::runtime_error("set_u32 beyond the end");
            put32(b, at, op["set_u32"].at(1).get<uint32_t>());
        } else if (op.contains("append")) {
            append(b, hex_bytes(op["append"]));
        } else {
            throw std::runtime_error("unknown change: " + op.dump());
        }
    }
}

}  // namespace

bytes build_from_description(const json& desc) {
    bytes b;
    if (desc.contains("package")) {
        b = package_of(desc["package"]);
        if (desc.contains("envelope")) {
            const json& e = desc["envelope"];
            EnvelopeImage es;
            es.length = e.value("length", es.length);
            es.version = e.value("version", es.version);
            es.bad_crc = e.value("bad_crc", false);
            b = envelope(b, es);
        }
    } else if (desc.contains("image")) {
        b = data_of(desc["image"]);
    } else {
        throw std::runtime_error("a description names a \"package\" or an \"image\"");
    }
    if (desc.contains("break")) apply_breaks(desc["break"], b);
    return b;
}

}  // namespace pkgkit
