// The progress indicator: a dot per full second, a prompt stop, and none for a short operation.
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <string>
#include <thread>

#include "common/progress.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The number of threads of this process.
int thread_count() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

// Runs the indicator around a wait of `operation`; returns the dots printed and how long stopping took.
struct ProgressRun {
    std::string dots;
    milliseconds stop_time{0};
    int threads_while_running = 0;
};

ProgressRun run_indicator(milliseconds operation) {
    ProgressRun run;
    testing::internal::CaptureStdout();
    start_progress_thread();
    std::this_thread::sleep_for(operation);
    run.threads_while_running = thread_count();
    const auto before_stop = steady_clock::now();
    stop_progress_thread();
    run.stop_time = std::chrono::duration_cast<milliseconds>(steady_clock::now() - before_stop);
    run.dots = testing::internal::GetCapturedStdout();
    return run;
}

TEST(ProgressIndicator, PrintsADotPerSecondAndStopsPromptly) {
    const int threads_before = thread_count();
    const ProgressRun run = run_indicator(milliseconds(2500));
    EXPECT_EQ(run.dots, "..");
    EXPECT_EQ(run.threads_while_running, threads_before + 1);
    EXPECT_LT(run.stop_time.count(), 250);
    EXPECT_EQ(thread_count(), threads_before);

    // Nothing more once stopped.
    testing::internal::CaptureStdout();
    std::this_thread::sleep_for(milliseconds(1300));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ProgressIndicator, ShortOperationPrintsNoDotAndCanRunAgain) {
    const int threads_before = thread_count();
    for (int round = 0; round < 2; ++round) {
        const ProgressRun run = run_indicator(milliseconds(300));
        EXPECT_EQ(run.dots, "");
        EXPECT_LT(run.stop_time.count(), 250);
        EXPECT_EQ(thread_count(), threads_before);
    }
    // Stopping with no indicator running is harmless.
    stop_progress_thread();
    EXPECT_EQ(thread_count(), threads_before);
}

}  // namespace
