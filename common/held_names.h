// A fixed table of file names that a signal handler or a console control routine reads without a lock or an
// allocation: the temporary files of whole-file writes that a terminating signal or event removes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>

class HeldNameTable {
public:
    static constexpr int kSlots = 8;             // more writers than the tool ever has open at once
    static constexpr size_t kPathRoom = 4096;    // longer than any name the host's file calls open

    // Enters `path`: the entry's slot, or -1 when the table is full or the path too long for it.
    int keep(const char* path) {
        const size_t length = std::strlen(path);
        if (length >= kPathRoom) return -1;
        for (int i = 0; i < kSlots; ++i) {
            int expected = kFree;
            if (!slots_[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) continue;
            std::memcpy(slots_[i].path, path, length + 1);
            slots_[i].state.store(kHeld, std::memory_order_release);
            return i;
        }
        return -1;
    }

    // Takes the entry out of the table; -1 is no entry.
    void forget(int slot) {
        if (slot >= 0 && slot < kSlots) slots_[slot].state.store(kFree, std::memory_order_release);
    }

    // Calls `remove(path)` for every name entered and not yet taken out; safe inside a signal handler as long as
    // `remove` is.
    template <typename Remove>
    void for_each_held(Remove remove) const {
        for (const Slot& slot : slots_)
            if (slot.state.load(std::memory_order_acquire) == kHeld) remove(slot.path);
    }

private:
    enum SlotState : int { kFree, kFilling, kHeld };
    struct Slot {
        std::atomic<int> state{kFree};
        char path[kPathRoom];
    };
    static_assert(std::atomic<int>::is_always_lock_free, "the table is read without a lock");

    Slot slots_[kSlots];
};
