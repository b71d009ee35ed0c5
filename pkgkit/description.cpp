#include "pkgkit/description.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "pkgkit/images.h"
#include "pkgkit/package.h"

namespace pkgkit {
namespace {

using nlohmann::json;

// A whole number that fits T; anything else (a fraction, a text, a number out of T's range) is refused with the
// field's name, so that a description never reaches a conversion that would change the number.
template <typename T>
T whole_number(const json& v, const std::string& name) {
    using limits = std::numeric_limits<T>;
    bool fits = false;
    if (v.is_number_unsigned())
        fits = v.get<uint64_t>() <= uint64_t(limits::max());
    else if (v.is_number_integer())
        fits = v.get<int64_t>() >= int64_t(limits::min()) &&
               (v.get<int64_t>() < 0 || uint64_t(v.get<int64_t>()) <= uint64_t(limits::max()));
    if (!fits)
        throw std::runtime_error("\"" + name + "\" must be a whole number from " + std::to_string(limits::min()) +
                                 " to " + std::to_string(limits::max()) + ", not " + v.dump());
    return v.is_number_unsigned() ? T(v.get<uint64_t>()) : T(v.get<int64_t>());
}

template <typename T>
T number_or(const json& j, const char* name, T fallback) {
    return j.contains(name) ? whole_number<T>(j[name], name) : fallback;
}

template <typename T>
std::vector<T> whole_numbers(const json& list, const char* name) {
    if (!list.is_array()) throw std::runtime_error(std::string("\"") + name + "\" must be a list of numbers");
    std::vector<T> out;
    for (const json& v : list) out.push_back(whole_number<T>(v, name));
    return out;
}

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
    s.flags = number_or(j, "flags", s.flags);
    s.code_type = number_or(j, "code_type", s.code_type);
    s.device = number_or(j, "device", s.device);
    s.media = number_or(j, "media", s.media);
    s.version_text = j.value("version_text", s.version_text);
    if (j.contains("numbers")) {
        const std::vector<uint8_t> numbers = whole_numbers<uint8_t>(j["numbers"], "numbers");
        if (numbers.size() != 4) throw std::runtime_error("\"numbers\" holds four numbers");
        for (size_t i = 0; i < 4; ++i) s.numbers[i] = numbers[i];
    }
    s.block_offset = number_or(j, "block_offset", s.block_offset);
    s.payload_size = number_or(j, "payload_size", s.payload_size);
    s.signer = signer_of(j);
    s.bad_crc = j.value("bad_crc", false);
    return bin_image(s);
}

bytes trailer_of(const json& j) {
    TrailerImage s;
    if (j.contains("payload")) s.payload = data_of(j["payload"]);
    s.kind = number_or(j, "kind", s.kind);
    if (j.contains("version")) s.version = hex_bytes(j["version"]);
    s.image_type = number_or(j, "image_type", s.image_type);
    s.trailer_length = number_or(j, "trailer_length", s.trailer_length);
    s.signer = signer_of(j);
    s.bad_crc = j.value("bad_crc", false);
    return trailer_image(s);
}

bytes vpd_of(const json& j) {
    VpdImage s;
    s.version = number_or(j, "version", s.version);
    s.id = j.value("id", s.id);
    if (j.contains("read_only")) s.read_only = vpd_fields(j["read_only"]);
    if (j.contains("writable")) s.writable = vpd_fields(j["writable"]);
    s.rw_room = number_or(j, "rw_room", s.rw_room);
    s.with_end = j.value("end", true);
    s.checksum_adjust = number_or(j, "checksum_adjust", int16_t(0));  // added to a byte
    return vpd_item(s);
}

bytes rom_of(const json& j) {
    std::vector<RomImage> images;
    for (const auto& r : j) {
        RomImage im;
        im.code_type = number_or(r, "code_type", im.code_type);
        im.units = number_or(r, "units", im.units);
        // The image's first 512 bytes hold its version and PCIR structures.
        if (im.units == 0) throw std::runtime_error("a ROM image is at least one unit of 512 bytes");
        im.revision = number_or(r, "revision", im.revision);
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
    if (j.contains("fill"))
        return bytes(whole_number<size_t>(j["fill"].at("size"), "size"), number_or(j["fill"], "byte", uint8_t(0)));
    if (j.contains("file")) {
        std::ifstream in(j["file"].get<std::string>(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + j["file"].get<std::string>());
        return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (j.contains("bin")) return bin_of(j["bin"]);
    if (j.contains("trailer")) return trailer_of(j["trailer"]);
    if (j.contains("marker")) {
        const uint16_t type = whole_number<uint16_t>(j["marker"].at("type"), "type");
        if (type < 61 || type > 63)
            throw std::runtime_error("a marker image is of type 61, 62 or 63, not " + std::to_string(type));
        return marker_image(type, number_or(j["marker"], "version", 0x01020304u),
                            number_or(j["marker"], "size", size_t(512)));
    }
    if (j.contains("vpd")) return vpd_of(j["vpd"]);
    if (j.contains("rom")) return rom_of(j["rom"]);
    if (j.contains("log")) return log_of(j["log"]);
    if (j.contains("package")) return build_from_description(j);
    throw std::runtime_error("unknown data description: " + j.dump());
}

Prop prop_of(const json& j) {
    Prop p{whole_number<uint8_t>(j.at("type"), "type"), {}, {}};
    if (j.contains("text")) p = text_prop(p.type, j["text"]);
    if (j.contains("u16")) p = u16_prop(p.type, whole_numbers<uint16_t>(j["u16"], "u16"));
    if (j.contains("hex")) p.value = hex_bytes(j["hex"]);
    if (j.contains("length")) p.length = whole_number<uint16_t>(j["length"], "length");
    return p;
}

template <typename T>
void optional_field(const json& j, const char* name, std::optional<T>& out) {
    if (j.contains(name)) out = whole_number<T>(j[name], name);
}

Item item_of(const json& j) {
    Item it;
    it.directive = number_or(j, "directive", it.directive);
    it.description = j.value("description", it.description);
    it.type = whole_number<uint16_t>(j.at("type"), "type");
    it.ordinal = number_or(j, "ordinal", it.ordinal);
    it.ext = number_or(j, "ext", it.ext);
    it.attr = number_or(j, "attr", it.attr);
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
    s.trailer_length = number_or(j, "trailer_length", s.trailer_length);
    s.part_one = number_or(j, "part_one", s.part_one);
    s.part_two = number_or(j, "part_two", s.part_two);
    s.first_offset = number_or(j, "first_offset", s.first_offset);
    optional_field(j, "count", s.count);
    optional_field(j, "prop_end", s.prop_end);
    optional_field(j, "header_trailer", s.header_trailer);
    return package(s);
}

// The changes made after layout, in order, each on the bytes as the one before left them. `package_at` is where
// the package starts (after an envelope), for "fix_crc". A change that does not fit the bytes is refused.
void apply_breaks(const json& list, size_t package_at, bytes& b) {
    if (!list.is_array()) throw std::runtime_error("\"break\" is a list of changes");
    for (const auto& op : list) {
        if (op.is_string() && op == "fix_crc") {
            if (!fix_pkg_crc(b, package_at))
                throw std::runtime_error("fix_crc: no package header with a trailer of 4 bytes or more at offset " +
                                         std::to_string(package_at) + " of " + std::to_string(b.size()) + " bytes");
        } else if (op.contains("flip")) {
            const size_t at = whole_number<size_t>(op["flip"], "flip");
            if (at >= b.size()) throw std::runtime_error("flip beyond the end");
            b[at] ^= number_or(op, "mask", uint8_t(0x01));
        } else if (op.contains("truncate")) {
            const size_t length = whole_number<size_t>(op["truncate"], "truncate");
            if (length >= b.size())
                throw std::runtime_error("truncate " + std::to_string(length) + " cuts nothing from " +
                                         std::to_string(b.size()) + " bytes");
            b.resize(length);
        } else if (op.contains("set_u32")) {
            const json& args = op["set_u32"];
            if (!args.is_array() || args.size() != 2) throw std::runtime_error("set_u32 takes [offset, value]");
            const size_t at = whole_number<size_t>(args[0], "set_u32");
            if (b.size() < 4 || at > b.size() - 4) throw std::runtime_error("set_u32 beyond the end");
            put32(b, at, whole_number<uint32_t>(args[1], "set_u32"));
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
    size_t package_at = 0;
    if (desc.contains("package")) {
        b = package_of(desc["package"]);
        if (desc.contains("envelope")) {
            const json& e = desc["envelope"];
            EnvelopeImage es;
            es.length = number_or(e, "length", es.length);
            es.version = number_or(e, "version", es.version);
            es.bad_crc = e.value("bad_crc", false);
            b = envelope(b, es);
            package_at = envelope_length(es);
        }
    } else if (desc.contains("image")) {
        b = data_of(desc["image"]);
    } else {
        throw std::runtime_error("a description names a \"package\" or an \"image\"");
    }
    if (desc.contains("break")) apply_breaks(desc["break"], package_at, b);
    return b;
}

}  // namespace pkgkit
