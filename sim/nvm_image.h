// The simulated firmware's NVM of one physical adapter: a flat image file in which each item lives at its
// directory entry's location, written in place as flash is, and the directory beside it, replaced atomically
// whenever it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/nvm_types.h"

namespace sim {

struct Adapter;

// An item that a new machine's NVM starts with.
struct NvmItemSeed {
    uint16_t type = 0, ordinal = 0, ext = 0, attr = 0;
    uint32_t room = 0;  // 0: the data's length
    std::vector<uint8_t> data;
};

// The standard CRC-32 (reflected, polynomial 0xEDB88320) that directory entries carry.
uint32_t nvm_crc32(const uint8_t* data, size_t n);

// Driver errors of the NVM methods.
constexpr uint16_t NVM_ERROR_BAD_INDEX = 87;  // no such directory entry, or an offset past the item
constexpr uint16_t NVM_ERROR_NO_SPACE = 112;  // no room for a new item, or a write past the item's room

class NvmImage {
public:
    // The NVM of `adapter` in the machine folder `machine_dir` ("nvm/<id>.bin" and "nvm/<id>.json").
    NvmImage(const std::string& machine_dir, const Adapter& adapter);

    // An empty directory and an erased image (every byte 0xFF) of the adapter's NVM size.
    bool format();
    // Reads the directory; false when it is missing or unreadable.
    bool load();
    const std::vector<nvm_dir_entry>& entries() const { return entries_; }
    uint32_t size() const { return size_; }

    // Creates an item of `room` bytes, erased (0xFF), holding no data yet. An item of the same type, ordinal and extension is replaced at its
    // index (moved when the new room does not fit its place); a new one takes the first unused entry, else the
    // next. The room never overlaps another item. 0, or a driver error.
    uint16_t create(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t room, uint32_t& index);
    // Writes `data` at `offset` of the item, in place. Nothing past the item's room is written. The data length
    // grows to cover the write; the CRC-32 follows the data unless the item is exempt ("No-Chksum").
    uint16_t write(uint32_t index, uint32_t offset, const std::vector<uint8_t>& data);
    // Writes only the first `count` bytes of `data`, as a write cut off by a power loss leaves them; the
    // directory is not touched.
    void write_cut(uint32_t index, uint32_t offset, const std::vector<uint8_t>& data, size_t count);
    // Reads up to `length` bytes from `offset`, bounded by the item's room.
    uint16_t read(uint32_t index, uint32_t offset, uint32_t length, std::vector<uint8_t>& out) const;
    // The index of the item of that type, ordinal and extension, or -1.
    int32_t find(uint16_t type, uint16_t ordinal, uint16_t ext) const;
    // The firmware's own write of a whole item: the data go to a fresh room that overlaps no item (the old copy
    // included), and only then does the directory name it, so that a power loss in between leaves the old item
    // as it was. An existing identity keeps its index, a new one takes a free entry. With `cut` below the data's
    // size only that many bytes are written and the directory is left alone (what a power loss leaves).
    uint16_t put_item(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t room,
                      const std::vector<uint8_t>& data, size_t cut = SIZE_MAX);
    uint16_t put_item(uint16_t type, uint16_t ordinal, uint16_t ext, uint16_t attr, uint32_t room,
                      const uint8_t* data, size_t size, size_t cut = SIZE_MAX);
    // Deletes the entry: it becomes unused (type 0) and its room free.
    uint16_t remove(uint32_t index);
    // The item's data (data length bytes).
    std::vector<uint8_t> data_of(uint32_t index) const;
    // Writes that belong together: from begin_batch() the directory file is left as it stands, and the rooms it
    // still names stay out of reach of new items, until commit_batch() names everything written since in one
    // replacement of the directory file, together with the firmware's record of the operation under `name`
    // ("install", "live_patch"; an empty record keeps the one before). A process that stops before the commit
    // leaves the NVM as it was before the batch.
    void begin_batch();
    uint16_t commit_batch(const std::string& name, const nlohmann::json& record);
    // Ends a batch without naming anything it wrote: the directory is again what its file holds.
    void abandon_batch();
    // Erases the item's room (every byte 0xFF); it then holds no data.
    uint16_t erase(uint32_t index);
    // What the last committed operation of that name left for the firmware state (empty when none).
    nlohmann::json record(const std::string& name) const;
    // That record when its serial is above `taken_serial`, the last one the firmware state took in (else empty):
    // what a process stopped after the commit left for the next opening of the folder to take in.
    nlohmann::json record_newer_than(const std::string& name, uint32_t taken_serial) const;
    // The directory as the driver hands it out: `entry_length` bytes per entry, the first 24 the entry.
    std::vector<uint8_t> directory_bytes(uint32_t entry_length) const;

private:
    bool save_directory() const;
    bool read_at(uint32_t location, uint8_t* data, size_t n) const;
    bool write_at(uint32_t location, const uint8_t* data, size_t n) const;
    bool allocate(uint32_t room, uint32_t skip_index, uint32_t& location) const;
    // The index an item of that identity takes: its own, else the first unused entry, else a new one at the end.
    uint32_t slot_for(uint16_t type, uint16_t ordinal, uint16_t ext) const;
    void refresh_checksum(nvm_dir_entry& entry) const;
    // In a batch, keeps the room the directory file names for `entry` from being given away.
    void hold_room(const nvm_dir_entry& entry);

    std::string image_path_, directory_path_;
    uint32_t size_;
    std::vector<nvm_dir_entry> entries_;
    nlohmann::json records_ = nlohmann::json::object();  // the firmware's records by operation
    bool batching_ = false;
    std::vector<std::pair<uint32_t, uint32_t>> held_;  // [start, end) of rooms the directory file still names
};

// The adapter's NVM in the machine folder as it stands; a missing directory is an empty NVM.
NvmImage open_adapter_nvm(const std::string& machine_dir, const Adapter& adapter);

// Fills a new machine's NVM from the adapter's seed items.
bool seed_nvm(const std::string& machine_dir, const Adapter& adapter, std::string& error);

}  // namespace sim
