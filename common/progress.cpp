#include "common/progress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

#include "common/log.h"

namespace {

std::atomic<uint8_t> g_progress_stop{0};
std::thread g_progress_thread;

// The stop flag is looked at this often, so that stopping never waits for the rest of a second.
constexpr std::chrono::milliseconds kStopPollInterval{20};
constexpr std::chrono::seconds kDotInterval{1};

bool stop_requested() { return g_progress_stop.load(std::memory_order_acquire) != 0; }

// Sleeps until `deadline` on the real clock; returns false as soon as the stop flag is seen set.
bool sleep_until_or_stopped(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (stop_requested()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return true;
        const auto left = deadline - now;
        std::this_thread::sleep_for(left < kStopPollInterval ? left : kStopPollInterval);
    }
}

}  // namespace

unsigned progress_thread_proc() {
    auto next_dot = std::chrono::steady_clock::now() + kDotInterval;
    while (sleep_until_or_stopped(next_dot)) {
        std::fputc('.', stdout);
        std::fflush(stdout);
        next_dot += kDotInterval;
    }
    return 0;
}

void start_progress_thread() {
    // Only one indicator runs at a time: a previous one is ended first.
    stop_progress_thread();
    g_progress_stop.store(0, std::memory_order_release);
    try {
        g_progress_thread = std::thread([] { progress_thread_proc(); });
    } catch (const std::system_error&) {
        qrelnvm_log(LOG_DEST_FILE, LOG_LEVEL_ERROR, "Failed to create thread\n");
    }
}

void stop_progress_thread() {
    g_progress_stop.store(1, std::memory_order_release);
    if (g_progress_thread.joinable()) g_progress_thread.join();
}
