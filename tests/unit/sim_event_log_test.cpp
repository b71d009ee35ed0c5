// The simulated event log: reports kept with every field, and the fault rules that fail them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/event_log.h"
#include "platform/system.h"
#include "tests/unit/sim_test_util.h"

namespace {

// Writes reports through the platform's event source and reads them back from eventlog.json in the
// machine folder. Faults are added to the builder before start(), and a test then registers a
// source, reports through it and compares the stored entries. When there is no log file, events()
// gives a null value whose size is 0, so a size check fails instead of a parse.
class SimEventLog : public SimMachineTest {
protected:
    nlohmann::json events() {
        std::ifstream in(dir.file("eventlog.json"));
        return in ? nlohmann::json::parse(in) : nlohmann::json();
    }
};

TEST_F(SimEventLog, ReportsArePersistedWithEveryField) {
    start();
    {
        // The first source is closed at the end of this block, before the folder is opened again
        // as another process would do.
        std::unique_ptr<platform::EventSource> source = platform::register_event_source("QRELNVM");
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->report_event(platform::EVENTLOG_INFORMATION_TYPE, 1, 0x20100, "first\n"));
    }
    sim::use_machine_dir(dir.path());  // another process appends to the same log
    std::unique_ptr<platform::EventSource> again = platform::register_event_source("QRELNVM");
    ASSERT_TRUE(again->report_event(platform::EVENTLOG_INFORMATION_TYPE, 1, 0x20100, "second"));
    const nlohmann::json log = events();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (nlohmann::json{{"sequence", 1},
                                      {"source", "QRELNVM"},
                                      {"type", 4},
                                      {"category", 1},
                                      {"event_id", 0x20100},
                                      {"user_sid", nullptr},
                                      {"strings", {"first\n"}},
                                      {"data_size", 0},
                                      {"text", "first\n"}}));
    // The numbering goes on from the entry already in the file, so the second process has to read
    // the log before it appends.
    EXPECT_EQ(log[1]["sequence"], 2);
    EXPECT_EQ(log[1]["text"], "second");
}

TEST_F(SimEventLog, FaultRulesFailRegistrationOrOneReport) {
    builder.add_fault("eventlog.register", "QRELNVM").times = 1;
    // The rule is filled in through the reference and has to be complete before start(). With
    // times set to 1, the first report fails and the second goes through.
    sim::FaultRule& report = builder.add_fault("eventlog.report", "QRELNVM");
    report.times = 1;
    report.error = 1502;
    start();
    EXPECT_EQ(platform::register_event_source("QRELNVM"), nullptr);
    std::unique_ptr<platform::EventSource> source = platform::register_event_source("QRELNVM");
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->report_event(4, 1, 0x20100, "lost"));
    // The rule's own error number comes back as the last error, so it is read directly after the
    // failed report.
    EXPECT_EQ(platform::get_last_error(), 1502u);
    EXPECT_TRUE(source->report_event(4, 1, 0x20100, "kept"));
    // The failed report leaves no entry behind.
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0]["text"], "kept");
}

}  // namespace
