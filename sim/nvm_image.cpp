/*
 * Keeps an adapter's NVM in two files: an image with the items' bytes, and a JSON directory with
 * the entries and the records of committed operations. load() or format() must fill the entries
 * before items are used. Methods that store item bytes write the image first and save the
 * directory after it, so that a saved entry names bytes already in place. In a batch those saves
 * do nothing and rooms given up are held back, until commit_batch() writes the directory once or
 * abandon_batch() reads it again. The class takes no lock, so processes sharing a folder need one
 * around load and change.
 */
#include "sim/nvm_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "pkgkit/crypto.h"
#include "sim/machine.h"

using nlohmann::json;

namespace sim {

namespace {
// The first bytes of the image are where real flash keeps its directory; items start after them.
constexpr uint32_t FIRST_ITEM_LOCATION = 0x1000;
constexpr uint32_t ITEM_ALIGNMENT = 4;
constexpr size_t COPY_CHUNK = 65536;

// Rounds up to the next multiple of 4: 0x1001 gives 0x1004, and 0x1004 stays as it is.
uint32_t align_up(uint64_t value) {
    return static_cast<uint32_t>((value + ITEM_ALIGNMENT - 1) / ITEM_ALIGNMENT * ITEM_ALIGNMENT);
}

// The 24 bytes of an entry as the firmware hands them out: little-endian, fields in their order.
void put_entry_bytes(const nvm_dir_entry& e, uint8_t* out) {
    const uint32_t words[8] = {e.type, e.ordinal, e.ext, e.attr, e.location, e.length, e.data_length, e.checksum};
    size_t at = 0;
    for (size_t i = 0; i < 8; ++i) {
        // Four 16-bit fields and then four 32-bit ones: 4 * 2 + 4 * 4 = 24 bytes.
        const size_t width = i < 4 ? 2 : 4;
        for (size_t k = 0; k < width; ++k) out[at++] = static_cast<uint8_t>(words[i] >> (8 * k));
    }
}

json entry_to_json(const nvm_dir_entry& e) {
    return {{"type", e.type},         {"ordinal", e.ordinal}, {"ext", e.ext},
            {"attr", e.attr},         {"location", e.location}, {"length", e.length},
            {"data_length", e.data_length}, {"checksum", e.checksum}};
}

// A missing or wrongly typed field throws a json exception, which load() catches, so one bad entry
// rejects the whole directory.
nvm_dir_entry entry_from_json(const json& j) {
    nvm_dir_entry e{};
    e.type = j.at("type").get<uint16_t>();
    e.ordinal = j.at("ordinal").get<uint16_t>();
    e.ext = j.at("ext").get<uint16_t>();
    e.attr = j.at("attr").get<uint16_t>();
    e.location = j.at("location").get<uint32_t>();
    e.length = j.at("length").get<uint32_t>();
    e.data_length = j.at("data_length").get<uint32_t>();
    e.checksum = j.at("checksum").get<uint32_t>();
    return e;
}
// Lets write() see that an entry is unchanged and skip the save of the directory.
bool same_entry(const nvm_dir_entry& a, const nvm_dir_entry& b) {
    return a.type == b.type && a.ordinal == b.ordinal && a.ext == b.ext && a.attr == b.attr &&
           a.location == b.location && a.length == b.length && a.data_length == b.data_length &&
           a.checksum == b.checksum;
}

// The checksum stays 0, which is the CRC-32 of no data and so the right start for a later append.
nvm_dir_entry make_entry(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t location,
                         uint32_t room, uint32_t data_length) {
    nvm_dir_entry e{};
    e.type = type;
    e.ordinal = ordinal;
    e.ext = ext;
    e.attr = attr;
    e.location = location;
    e.length = room;
    e.data_length = data_length;
    return e;
}
}  // namespace

uint32_t nvm_crc32(const uint8_t* data, size_t n) { return pkgkit::crc32(data, n); }

NvmImage::NvmImage(const std::string& machine_dir, const Adapter& adapter)
    : image_path_(machine_dir + "/nvm/" + adapter.id + ".bin"),
      directory_path_(machine_dir + "/nvm/" + adapter.id + ".json"),
      size_(adapter.nvm_size) {}

bool NvmImage::format() {
    const std::string folder = image_path_.substr(0, image_path_.rfind('/'));
    // The result is not checked: the folder may exist already, and if it could not be made the
    // open below fails.
    mkdir(folder.c_str(), 0755);
    // The image is created here because write_at() opens it without O_CREAT.
    const int fd = open(image_path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    close(fd);
    entries_.clear();
    records_ = json::object();
    held_.clear();
    batching_ = false;
    // New flash is erased: every byte reads 0xFF.
    const std::vector<uint8_t> erased(COPY_CHUNK, 0xFF);
    // Written in pieces of at most 64 KiB: a size of 163840 takes 65536, 65536 and 32768 bytes.
    for (uint32_t done = 0; done < size_;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(erased.size(), size_ - done));
        if (!write_at(done, erased.data(), n)) return false;
        done += n;
    }
    return save_directory();
}

// A file that cannot be opened leaves the entries in memory as they were, while one that cannot be
// parsed clears them, so that no half-read directory remains.
bool NvmImage::load() {
    std::ifstream in(directory_path_, std::ios::binary);
    if (!in) return false;
    try {
        const json j = json::parse(in);
        entries_.clear();
        for (const json& e : j.at("entries")) entries_.push_back(entry_from_json(e));
        records_ = json::object();
        // Beside the entries, the firmware's records of committed operations.
        for (const auto& member : j.items())
            if (member.key() != "entries" && member.value().is_object()) records_[member.key()] = member.value();
    } catch (const json::exception&) {
        entries_.clear();
        return false;
    }
    return true;
}

bool NvmImage::save_directory() const {
    // Reports success, so that the item methods work the same way inside a batch and outside it.
    if (batching_) return true;  // the batch's commit names it all at once
    json j = {{"entries", json::array()}};
    for (const nvm_dir_entry& e : entries_) j["entries"].push_back(entry_to_json(e));
    // Records share the top level with the entries, so a record must not be named "entries": it
    // would replace the array.
    for (const auto& r : records_.items()) j[r.key()] = r.value();
    return write_file_atomic(directory_path_, j.dump(1) + "\n");
}

bool NvmImage::read_at(uint32_t location, uint8_t* data, size_t n) const {
    // Zeroed first, so whatever a short read does not reach is defined. The result is false only
    // when the image cannot be opened.
    std::fill(data, data + n, 0);
    const int fd = open(image_path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, data + done, n - done, static_cast<off_t>(location) + static_cast<off_t>(done));
        if (got <= 0) break;  // past the end of the file reads as zero
        done += static_cast<size_t>(got);
    }
    close(fd);
    return true;
}

bool NvmImage::write_at(uint32_t location, const uint8_t* data, size_t n) const {
    const int fd = open(image_path_.c_str(), O_WRONLY);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t put = pwrite(fd, data + done, n - done, static_cast<off_t>(location) + static_cast<off_t>(done));
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    close(fd);
    // A partial write counts as a failure; the bytes that did arrive stay in the image.
    return done == n;
}

// First fit among the gaps between the rooms of the other items.
bool NvmImage::allocate(uint32_t room, uint32_t skip_index, uint32_t& location) const {
    std::vector<std::pair<uint32_t, uint32_t>> used;  // [start, end)
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        const nvm_dir_entry& e = entries_[i];
        if (i == skip_index || e.type == NVM_TYPE_UNUSED || e.length == 0) continue;
        used.emplace_back(e.location, e.location + e.length);
    }
    // Rooms given up in a batch count as used, because the directory file still names them.
    used.insert(used.end(), held_.begin(), held_.end());
    std::sort(used.begin(), used.end());
    // 64 bits wide, so that adding the room cannot wrap and slip past the size check below.
    uint64_t candidate = FIRST_ITEM_LOCATION;
    for (const auto& u : used) {
        if (candidate + room <= u.first) break;
        // Moves forward only: a range that ends inside one already passed must not pull the
        // candidate back.
        if (u.second > candidate) candidate = align_up(u.second);
    }
    if (candidate + room > size_) return false;
    location = static_cast<uint32_t>(candidate);
    return true;
}

// Reads the data back from the image in chunks, so the bytes must be written and the data length
// set before the call. An exempt item keeps the checksum it has, and an item without data gets 0.
void NvmImage::refresh_checksum(nvm_dir_entry& e) const {
    if (e.attr & NVM_ATTR_NO_CHKSUM) return;
    uint32_t crc = 0;
    std::vector<uint8_t> chunk;
    for (uint32_t done = 0; done < e.data_length;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(COPY_CHUNK, e.data_length - done));
        chunk.resize(n);
        read_at(e.location + done, chunk.data(), n);
        crc = pkgkit::crc32_continue(crc, chunk.data(), n);
        done += n;
    }
    e.checksum = crc;
}

uint32_t NvmImage::slot_for(uint16_t type, uint16_t ordinal, uint16_t ext) const {
    const int32_t existing = find(type, ordinal, ext);
    if (existing >= 0) return static_cast<uint32_t>(existing);
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].type == NVM_TYPE_UNUSED) return i;
    // One past the end tells the caller to append an entry.
    return static_cast<uint32_t>(entries_.size());
}

uint16_t NvmImage::create(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t room,
                          uint32_t& index) {
    const uint32_t slot = slot_for(type, ordinal, ext);
    uint32_t location = 0;
    // Passing its own slot lets a replaced item be placed over its old room, which the loop below
    // then erases; put_item() instead keeps the old copy.
    if (!allocate(room, slot, location)) return NVM_ERROR_NO_SPACE;
    // The writes that follow say how much data it holds.
    nvm_dir_entry e = make_entry(type, ordinal, ext, attr, location, room, 0);
    // The room is erased before the entry names it; erased flash reads as 0xFF.
    const std::vector<uint8_t> erased(std::min<size_t>(COPY_CHUNK, room), 0xFF);
    for (uint32_t done = 0; done < room;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(erased.size(), room - done));
        if (!write_at(location + done, erased.data(), n)) return NVM_ERROR_NO_SPACE;
        done += n;
    }
    refresh_checksum(e);
    if (slot == entries_.size())
        entries_.push_back(e);
    else
        entries_[slot] = e;
    if (!save_directory()) return NVM_ERROR_NO_SPACE;
    index = slot;
    return 0;
}

uint16_t NvmImage::write(uint32_t index, uint32_t offset, const std::vector<uint8_t>& data) {
    if (index >= entries_.size() || entries_[index].type == NVM_TYPE_UNUSED) return NVM_ERROR_BAD_INDEX;
    nvm_dir_entry& e = entries_[index];
    // Summed in 64 bits, since an offset near the top of the 32-bit range would wrap to a small
    // number. A write that ends exactly at the room's end is allowed.
    if (static_cast<uint64_t>(offset) + data.size() > e.length) return NVM_ERROR_NO_SPACE;
    if (!write_at(e.location + offset, data.data(), data.size())) return NVM_ERROR_NO_SPACE;
    const nvm_dir_entry before = e;
    const uint32_t end = offset + static_cast<uint32_t>(data.size());
    // With 100 bytes stored, 50 more at offset 100 only continue the CRC, and the length becomes
    // 150. The same write at offset 20 keeps the length at 100 and recomputes the CRC from the
    // image. At offset 200 the length becomes 250, and the untouched gap counts as data.
    if (offset == e.data_length && !(e.attr & NVM_ATTR_NO_CHKSUM)) {
        e.checksum = pkgkit::crc32_continue(e.checksum, data.data(), data.size());  // data appended: the CRC continues
        e.data_length = end;
    } else {
        e.data_length = std::max<uint32_t>(e.data_length, end);
        refresh_checksum(e);
    }
    if (same_entry(before, e)) return 0;  // nothing the directory holds has changed
    return save_directory() ? 0 : NVM_ERROR_NO_SPACE;
}

void NvmImage::write_cut(uint32_t index, uint32_t offset, const std::vector<uint8_t>& data, size_t count) {
    if (index >= entries_.size()) return;
    const nvm_dir_entry& e = entries_[index];
    // Tests the full data, not `count`, so a piece that write() would refuse for its size leaves
    // nothing behind here either.
    if (static_cast<uint64_t>(offset) + data.size() > e.length) return;
    write_at(e.location + offset, data.data(), std::min(count, data.size()));
}

uint16_t NvmImage::read(uint32_t index, uint32_t offset, uint32_t length, std::vector<uint8_t>& out) const {
    out.clear();
    if (index >= entries_.size() || entries_[index].type == NVM_TYPE_UNUSED) return NVM_ERROR_BAD_INDEX;
    const nvm_dir_entry& e = entries_[index];
    if (offset > e.length) return NVM_ERROR_BAD_INDEX;
    // The limit is the room, not the data length: with a room of 100, offset 90 and length 50 give
    // 10 bytes, some of which may lie past the data. An offset equal to the room gives an empty
    // result and no error.
    out.resize(std::min<uint32_t>(length, e.length - offset));
    read_at(e.location + offset, out.data(), out.size());
    return 0;
}

int32_t NvmImage::find(uint16_t type, uint16_t ordinal, uint16_t ext) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const nvm_dir_entry& e = entries_[i];
        // Unused entries do not match even when type 0 is asked for, so a removed entry is not
        // taken for an item.
        if (e.type == type && e.ordinal == ordinal && e.ext == ext && type != NVM_TYPE_UNUSED)
            return static_cast<int32_t>(i);
    }
    return -1;
}

uint16_t NvmImage::put_item(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t room,
                            const std::vector<uint8_t>& data, size_t cut) {
    return put_item(type, ordinal, ext, attr, room, data.data(), data.size(), cut);
}

uint16_t NvmImage::put_item(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t room,
                            const uint8_t* data, size_t size, size_t cut) {
    room = std::max<uint32_t>(room, static_cast<uint32_t>(size));
    uint32_t location = 0;
    // UINT32_MAX skips no entry, so the old copy's room counts as used and the new data cannot
    // land on it.
    if (!allocate(room, UINT32_MAX, location)) return NVM_ERROR_NO_SPACE;
    // Leaves before the directory is touched and still returns 0. A `cut` equal to the size is a
    // full write.
    if (cut < size) {
        write_at(location, data, cut);
        return 0;
    }
    if (!write_at(location, data, size)) return NVM_ERROR_NO_SPACE;
    // The rest of the room is erased flash.
    const std::vector<uint8_t> erased(std::min<size_t>(COPY_CHUNK, room - size), 0xFF);
    for (uint32_t done = static_cast<uint32_t>(size); done < room;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(erased.size(), room - done));
        if (!write_at(location + done, erased.data(), n)) return NVM_ERROR_NO_SPACE;
        done += n;
    }
    const uint32_t slot = slot_for(type, ordinal, ext);
    if (slot == entries_.size()) entries_.push_back(nvm_dir_entry{});
    // Must come before the entry is overwritten, as its old location is lost after that.
    hold_room(entries_[slot]);
    // Taken after the push_back, which may move the entries and leave an earlier reference
    // dangling.
    nvm_dir_entry& e = entries_[slot];
    e = make_entry(type, ordinal, ext, attr, location, room, static_cast<uint32_t>(size));
    if (!(attr & NVM_ATTR_NO_CHKSUM)) e.checksum = nvm_crc32(data, size);
    return save_directory() ? 0 : NVM_ERROR_NO_SPACE;
}

uint16_t NvmImage::remove(uint32_t index) {
    if (index >= entries_.size()) return NVM_ERROR_BAD_INDEX;
    hold_room(entries_[index]);
    // The entry is blanked and kept in the list, so the indexes of the items after it do not
    // shift.
    entries_[index] = nvm_dir_entry{};
    return save_directory() ? 0 : NVM_ERROR_NO_SPACE;
}

// Outside a batch nothing is held, because the save that follows stops naming the room at once.
void NvmImage::hold_room(const nvm_dir_entry& e) {
    if (batching_ && e.type != NVM_TYPE_UNUSED && e.length != 0) held_.emplace_back(e.location, e.location + e.length);
}

void NvmImage::begin_batch() {
    batching_ = true;
    held_.clear();
}

uint16_t NvmImage::commit_batch(const std::string& name, const json& record) {
    // Cleared before the save, which would otherwise return without writing the file.
    batching_ = false;
    held_.clear();
    if (!record.empty()) records_[name] = record;
    return save_directory() ? 0 : NVM_ERROR_NO_SPACE;
}

json NvmImage::record(const std::string& name) const { return records_.value(name, json::object()); }

json NvmImage::record_newer_than(const std::string& name, uint32_t taken_serial) const {
    json found = record(name);
    // A record without a serial counts as 0 and so is not newer than anything. With 4 taken in,
    // serial 5 is returned and serial 4 is not.
    if (found.empty() || found.value("serial", uint32_t(0)) <= taken_serial) return json::object();
    return found;
}

void NvmImage::abandon_batch() {
    batching_ = false;
    held_.clear();
    // load() keeps the batch's entries when the file cannot be opened, so they are cleared here.
    if (!load()) entries_.clear();
}

uint16_t NvmImage::erase(uint32_t index) {
    if (index >= entries_.size() || entries_[index].type == NVM_TYPE_UNUSED) return NVM_ERROR_BAD_INDEX;
    nvm_dir_entry& e = entries_[index];
    const std::vector<uint8_t> erased(std::min<size_t>(COPY_CHUNK, e.length), 0xFF);
    for (uint32_t done = 0; done < e.length;) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(erased.size(), e.length - done));
        if (!write_at(e.location + done, erased.data(), n)) return NVM_ERROR_NO_SPACE;
        done += n;
    }
    // The entry keeps its identity, place and room. With no data left, the checksum becomes 0
    // unless the item is exempt.
    e.data_length = 0;
    refresh_checksum(e);
    return save_directory() ? 0 : NVM_ERROR_NO_SPACE;
}

std::vector<uint8_t> NvmImage::data_of(uint32_t index) const {
    std::vector<uint8_t> out;
    if (index >= entries_.size()) return out;
    // An unused entry makes read() fail with `out` empty, so the caller gets no bytes and no
    // error.
    read(index, 0, entries_[index].data_length, out);
    return out;
}

std::vector<uint8_t> NvmImage::directory_bytes(uint32_t entry_length) const {
    // At least a full entry, because put_entry_bytes() writes all 24 bytes. Three entries of
    // length 32 give 96 bytes, each with 8 zero bytes at its end; with length 20 they are laid out
    // 24 apart and then cut to 60 bytes.
    const uint32_t stride = std::max<uint32_t>(entry_length, NVM_DIR_ENTRY_SIZE);
    std::vector<uint8_t> out(entries_.size() * stride, 0);
    for (size_t i = 0; i < entries_.size(); ++i) put_entry_bytes(entries_[i], &out[i * stride]);
    // A driver with shorter entries hands out only that much of each.
    if (entry_length < NVM_DIR_ENTRY_SIZE) {
        std::vector<uint8_t> cut;
        for (size_t i = 0; i < entries_.size(); ++i)
            cut.insert(cut.end(), out.begin() + i * stride, out.begin() + i * stride + entry_length);
        return cut;
    }
    return out;
}

NvmImage open_adapter_nvm(const std::string& machine_dir, const Adapter& adapter) {
    NvmImage image(machine_dir, adapter);
    // A directory that cannot be parsed is handled like a missing one: the image is erased and the
    // entries start empty.
    if (!image.load()) image.format();
    return image;
}

bool seed_nvm(const std::string& machine_dir, const Adapter& adapter, std::string& error) {
    NvmImage image(machine_dir, adapter);
    if (!image.format()) {
        error = "cannot write the NVM of " + adapter.id;
        return false;
    }
    for (const NvmItemSeed& s : adapter.nvm_seed) {
        uint32_t index = 0;
        const uint32_t room = s.room != 0 ? s.room : static_cast<uint32_t>(s.data.size());
        uint16_t code = image.create(s.type, s.ordinal, s.ext, s.attr, room, index);
        // Written at offset 0 of an item without data, so this takes the append path of write(). A
        // seed without data stays an erased room of length 0.
        if (code == 0 && !s.data.empty()) code = image.write(index, 0, s.data);
        if (code != 0) {
            error = "NVM of " + adapter.id + ": no room for an item of type " + std::to_string(s.type);
            return false;
        }
    }
    return true;
}

}  // namespace sim
