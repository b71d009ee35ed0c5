// coredump through the binary: the core file parsed back record by record, the failures of the firmware, of the
// files in the working folder and of the disk, and the generation refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/coredump_state.h"
#include "tests/support/sim_cli.h"

namespace {

const std::string DEV = "-dev=Test Adapter A";
const std::string CORE = "QRELHOST01_20260101_100000_4242.core";
const std::string TEMP = "_qrel_tmp_core_dump_4242.core";
const std::string WAIT = "\nRetrieving CoreDump, please wait...";
const std::string FAILED = "Error: CoreDump command failed. Please review qrelnvm.log for more details.\n";

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

struct CoreRecord {
    uint32_t component = 0, segment = 0, version_low = 0, version_hi = 0, function = 0, status = 0, duration = 0;
    std::string data;
};
struct CoreFile {
    std::vector<CoreRecord> records;
    bool has_trailer = false;
    uint32_t trailer_count = 0, packed_version = 0;
    std::string computer, word, os_name;
    uint32_t os_major = 0, os_minor = 0;
    std::vector<uint32_t> start, end;  // year, month, day, hour, minute, second, offset
};

// Reads the file record by record; every header must say 64 bytes and announce exactly the data that follows.
CoreFile parse_core(const std::string& b) {
    CoreFile f;
    size_t at = 0;
    while (at + 4 <= b.size() && b.compare(at, 4, "sEgM") == 0) {
        EXPECT_LE(at + 64, b.size());
        CoreRecord r;
        r.component = le(b, at + 4, 4);
        r.segment = le(b, at + 8, 4);
        r.version_low = le(b, at + 16, 1);
        r.version_hi = le(b, at + 17, 1);
        r.function = le(b, at + 18, 2);
        const uint32_t length = le(b, at + 24, 4);
        r.status = le(b, at + 28, 4);
        r.duration = le(b, at + 32, 4);
        EXPECT_EQ(le(b, at + 36, 4), 64u);
        EXPECT_LE(at + 64 + length, b.size());
        r.data = b.substr(at + 64, length);
        f.records.push_back(r);
        at += 64 + length;
    }
    if (at + 1024 == b.size() && b.compare(at, 8, std::string("cOrE\0\0\0\0", 8)) == 0) {
        f.has_trailer = true;
        EXPECT_EQ(b.substr(at + 8, 3), std::string("\0\1\0", 3));
        f.computer = b.substr(at + 16, 32).c_str();
        for (int i = 0; i < 7; ++i) f.start.push_back(le(b, at + 48 + 2 * static_cast<size_t>(i), 2));
        f.word = b.substr(at + 64, 256).c_str();
        f.trailer_count = le(b, at + 320, 4);
        f.os_major = le(b, at + 324, 4);
        f.os_minor = le(b, at + 328, 4);
        f.os_name = b.substr(at + 336, 32).c_str();
        for (int i = 0; i < 7; ++i) f.end.push_back(le(b, at + 368 + 2 * static_cast<size_t>(i), 2));
        f.packed_version = le(b, at + 384, 4);
    } else {
        EXPECT_EQ(at, b.size()) << "bytes after the last record";
    }
    return f;
}

std::string bytes_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class CoredumpCli : public SimCliTest {
protected:
    // Adapter A (generation 8) with three segments, its list handed out one entry per answer; adapter B of
    // `other_device` (generation 5 by default). The core file of an earlier run is cleared away, since a run
    // never replaces one.
    template <typename Tweak>
    void build(Tweak tweak, uint16_t other_device = 0x1641) {
        unlink(work_.file(CORE).c_str());
        sim::MachineBuilder b;
        for (int a = 0; a < 2; ++a) {
            sim::AdapterSetup desc;
            desc.mac = {0x00, 0x0a, 0xf7, static_cast<uint8_t>(0x11 + a), 0x20, 0x30};
            desc.bus = static_cast<uint32_t>(0x3b + a);
            desc.device_id = a == 0 ? 0x1661 : other_device;
            if (other_device == 0x1601 && a == 1) desc.subsys_device_id = 0x1001;
            desc.description = std::string("Test Adapter ") + static_cast<char>('A' + a);
            b.add_adapter_with_functions(desc, 1);
        }
        b.machine().process_id = 4242;
        sim::Adapter& a = b.machine().adapters[0];
        a.firmware.fw_version[0] = 225;
        a.firmware.fw_version[1] = 1;
        a.firmware.fw_version[2] = 30;
        sim::CoredumpSegment s1;
        s1.component_id = 1, s1.segment_id = 1, s1.max_instances = 2, s1.version_hi = 3, s1.version_low = 4;
        s1.size = 5000, s1.piece = 2048;  // three pieces
        sim::CoredumpSegment s2;
        s2.component_id = 3, s2.segment_id = 2, s2.size = 100;
        sim::CoredumpSegment s3;
        s3.component_id = 4, s3.segment_id = 7, s3.size = 300, s3.piece = 64;
        a.coredump.segments = {s1, s2, s3};
        a.coredump.list_piece_entries = 1;
        tweak(b);
        segments_ = b.machine().adapters[0].coredump.segments;
        use_machine(b);
    }
    void build() {
        build([](sim::MachineBuilder&) {});
    }

    RunResult dump(std::vector<std::string> args = {DEV, "coredump"}, const std::string& zone = "UTC") {
        RunOptions options;
        options.cwd = work_.path();
        options.env["QRELNVM_SIM_DIR"] = machine_dir();
        options.env["HOME"] = machine_.path();
        options.env["TZ"] = zone;
        RunResult r = run_qrelnvm(args, options);
        // The progress dots, if the run took a second.
        const size_t wait = r.out.find(WAIT);
        if (wait != std::string::npos) {
            size_t end = wait + WAIT.size();
            while (end < r.out.size() && r.out[end] == '.') r.out.erase(end, 1);
        }
        return r;
    }
    CoreFile core() { return parse_core(work_.read(CORE)); }
    std::string segment_bytes(size_t i) const { return bytes_of(sim::coredump_segment_bytes(segments_[i])); }
    void fault(sim::MachineBuilder& b, const std::string& call, const std::string& target, int skip, int times,
               uint32_t error) {
        sim::FaultRule& r = b.add_fault(call, target);
        r.skip = skip;
        r.times = times;
        r.error = error;
    }

    std::vector<sim::CoredumpSegment> segments_;
};

TEST_F(CoredumpCli, CoreFileHoldsEveryRecordAsTheFirmwareGaveIt) {
    build();
    const RunResult r = dump({DEV, "coredump", "-v"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, WAIT + "qrelnvm_delete_file: " + TEMP + " deleted\n" + "qrelnvm_delete_file: " + TEMP +
                         " deleted\n" + "qrelnvm_delete_file: " + TEMP + " deleted\n" +
                         "\n\nGenerated CoreDump file " + CORE + "\n");
    EXPECT_EQ(r.err, "");
    const CoreFile f = core();
    ASSERT_EQ(f.records.size(), 4u);
    EXPECT_EQ(f.records[0].component, 2u);
    EXPECT_EQ(f.records[0].segment, 0u);
    EXPECT_EQ(f.records[0].data.size(), 192u);
    EXPECT_EQ(f.records[0].status, 0u);
    for (size_t i = 0; i < 3; ++i) {
        const CoreRecord& rec = f.records[i + 1];
        EXPECT_EQ(rec.component, segments_[i].component_id) << i;
        EXPECT_EQ(rec.segment, segments_[i].segment_id) << i;
        EXPECT_EQ(rec.version_low, segments_[i].version_low) << i;
        EXPECT_EQ(rec.version_hi, segments_[i].version_hi) << i;
        EXPECT_EQ(rec.status, 0u) << i;
        EXPECT_GT(rec.duration, 0u) << i;
        EXPECT_EQ(rec.data, segment_bytes(i)) << i;
    }
    ASSERT_TRUE(f.has_trailer);
    EXPECT_EQ(f.trailer_count, 4u);
    EXPECT_EQ(f.computer, "QRELHOST01");
    EXPECT_EQ(f.word, "live");
    EXPECT_EQ(f.os_name, "Windows Server 2022");
    EXPECT_EQ(f.os_major, 10u);
    EXPECT_EQ(f.os_minor, 0u);
    EXPECT_EQ(f.start, (std::vector<uint32_t>{2026, 1, 1, 10, 0, 0, 0}));
    EXPECT_EQ(f.end, f.start);  // the machine's clock moves a millisecond per device call
    EXPECT_EQ(f.packed_version, (225u << 16) | (1u << 8) | 30u);
    EXPECT_FALSE(work_.exists(TEMP));
    // An argument word other than "ddr" changes nothing. Two hours east of UTC: the local time names the file
    // and the record holds the zone's offset in minutes.
    const RunResult east = dump({DEV, "coredump", "full"}, "QRT-2");
    EXPECT_EQ(east.exit_code, 0);
    const std::string east_name = "QRELHOST01_20260101_120000_4242.core";
    EXPECT_NE(east.out.find("Generated CoreDump file " + east_name + "\n"), std::string::npos) << east.out;
    const CoreFile e = parse_core(work_.read(east_name));
    EXPECT_EQ(e.records.size(), 4u);
    EXPECT_EQ(e.start, (std::vector<uint32_t>{2026, 1, 1, 12, 0, 0, 120}));
}

// Each failure: the exit code, the end of standard output and of standard error, and the file as it is left.
struct FailureCase {
    const char* name;
    std::string call, target;
    int skip, times;
    uint32_t error;
    int exit_code;
    std::string out_tail, err;
    std::vector<uint32_t> statuses;  // of the records after the version record
    std::vector<size_t> lengths;
    bool trailer;
    uint32_t trailer_count;
    uint32_t list_piece_entries = 1;  // of the simulated firmware (0: the whole list in one answer)
};

TEST_F(CoredumpCli, FirmwareFailuresEndWithTheirStatus) {
    const std::string none = "\n\nGenerated CoreDump file " + CORE + "\n";
    const std::vector<FailureCase> cases = {
        // A segment that cannot be prepared keeps its header with the status; the walk goes on.
        {"initiate fails on the second", "wmi.method", "HLVN_FwCoredump.CoredumpInitiate", 1, 1, 7, 0, none, "",
         {0, 7, 0}, {5000, 0, 300}, true, 4},
        // ... and when it is the last one, the command fails as a segment without data does; the header keeps
        // the firmware's status.
        {"initiate fails on the last", "wmi.method", "HLVN_FwCoredump.CoredumpInitiate", 2, 1, 7, -28, "", FAILED,
         {0, 0, 7}, {5000, 100, 0}, true, 4},
        // A firmware that stops answering ends the walk: no header for that segment.
        {"firmware not responding", "wmi.method", "HLVN_FwCoredump.CoredumpRetrieve", 3, 1, 0x8100, 0x8100,
         "\n\nError: Firmware not responding. Failed to retrieve coredump.\n", "", {0}, {5000}, true, 4},
        {"retrieve fails otherwise", "wmi.method", "HLVN_FwCoredump.CoredumpRetrieve", 4, 1, 5, -28, "", FAILED,
         {0, 0, 5}, {5000, 100, 0}, true, 4},
        // A list whose every answer says that more follows is no list.
        {"list never ends", "coredump.list", "", 0, -1, 0, -1, "", FAILED, {}, {}, true, 4},
        {"list fails", "wmi.method", "HLVN_FwCoredump.CoredumpList", 1, 1, 5, -1, "", FAILED, {}, {}, true, 4},
        // A complete list that promises three segments and brings no entry: a dump without a segment fails.
        {"list brings no entry", "wmi.answer", "HLVN_FwCoredump.CoredumpList.buffer", 0, 1, 0, -1, "", FAILED, {},
         {}, true, 4, 0},
        // A retrieval that never ends fails its segment.
        {"retrieve never ends", "coredump.retrieve", "", 4, -1, 0, -28, "", FAILED, {0, 0, uint32_t(-28)},
         {5000, 100, 0}, true, 4},
        // No version block: its header says no data, and the command ends without a closing record.
        {"version query fails", "wmi.method", "HLVN_FwCoredump.CoredumpVerGet", 0, 1, 5, -28, "", FAILED, {}, {},
         false, 0},
    };
    for (const FailureCase& c : cases) {
        build([&](sim::MachineBuilder& b) {
            fault(b, c.call, c.target, c.skip, c.times, c.error);
            b.machine().adapters[0].coredump.list_piece_entries = c.list_piece_entries;
        });
        const RunResult r = dump();
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << c.name;
        EXPECT_EQ(r.out.substr(0, WAIT.size()), WAIT) << c.name;
        EXPECT_EQ(r.out.substr(WAIT.size()), c.out_tail) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        const CoreFile f = core();
        ASSERT_FALSE(f.records.empty()) << c.name;
        EXPECT_EQ(f.records[0].data.size(), c.trailer ? 192u : 0u) << c.name;
        ASSERT_EQ(f.records.size(), c.statuses.size() + 1) << c.name;
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            const CoreRecord& rec = f.records[i + 1];
            EXPECT_EQ(rec.status, c.statuses[i]) << c.name << " " << i;
            EXPECT_EQ(rec.data.size(), c.lengths[i]) << c.name << " " << i;
            if (rec.status != 0) {
                EXPECT_EQ(rec.duration, 0u) << c.name << " " << i;
            } else {
                EXPECT_EQ(rec.data, segment_bytes(i)) << c.name << " " << i;
            }
        }
        EXPECT_EQ(f.has_trailer, c.trailer) << c.name;
        EXPECT_EQ(f.trailer_count, c.trailer_count) << c.name;
        EXPECT_FALSE(work_.exists(TEMP)) << c.name;
    }
}

TEST_F(CoredumpCli, AnswersOfOddLengthsStayWithinTheBytesThatArrived) {
    // A version block shorter than its length says: only the bytes that came, and no packed version.
    build([](sim::MachineBuilder& b) {
        sim::FaultRule& r = b.add_fault("wmi.answer", "HLVN_FwCoredump.CoredumpVerGet.buffer");
        r.times = 1;
        r.data.assign(100, 0xAB);
    });
    EXPECT_EQ(dump().exit_code, 0);
    CoreFile f = core();
    EXPECT_EQ(f.records[0].data, std::string(100, '\xAB'));
    EXPECT_EQ(f.packed_version, 0u);
    EXPECT_EQ(f.records.size(), 4u);
    // An empty last segment cannot be appended: its header says -28 and so does the command.
    build([](sim::MachineBuilder& b) { b.machine().adapters[0].coredump.segments[2].size = 0; });
    const RunResult r = dump();
    EXPECT_EQ(r.exit_code, exit_status(-28));
    EXPECT_EQ(r.err, FAILED);
    f = core();
    ASSERT_EQ(f.records.size(), 4u);
    EXPECT_EQ(f.records[3].status, uint32_t(-28));
    EXPECT_EQ(f.records[3].data, "");
    EXPECT_EQ(f.trailer_count, 4u);

    // A list that says five segments but brings three: only the three that arrived are walked.
    build([](sim::MachineBuilder& b) {
        sim::FaultRule& r = b.add_fault("wmi.answer", "HLVN_FwCoredump.CoredumpList.total_segments");
        r.has_value = true;
        r.value = 5;
    });
    EXPECT_EQ(dump().exit_code, 0);
    f = core();
    ASSERT_EQ(f.records.size(), 4u);
    EXPECT_EQ(f.records[3].data, segment_bytes(2));
    EXPECT_EQ(f.trailer_count, 6u);
    // Empty pieces while more is promised end the list at the first of them.
    build([](sim::MachineBuilder& b) {
        b.add_fault("coredump.list", "");
        sim::FaultRule& r = b.add_fault("wmi.answer", "HLVN_FwCoredump.CoredumpList.length");
        r.has_value = true;
        r.value = 0;
        r.times = 10;
    });
    const RunResult empty = dump();
    EXPECT_EQ(empty.exit_code, exit_status(-1));
    EXPECT_EQ(empty.err, FAILED);
    const sim::Machine after = machine_after();
    ASSERT_EQ(after.faults.size(), 2u);
    EXPECT_EQ(after.faults[1].times, 9);  // one answer asked for
}

TEST_F(CoredumpCli, FilesLeftInTheFolderAreNeitherMergedNorFollowed) {
    // Whatever already has the core file's name or the temporary name (an earlier dump, a link, a folder) is
    // neither removed, nor appended to, nor followed. A taken core file name fails the run before anything is
    // asked of the firmware; a taken temporary name fails each segment, which keeps its header with the status.
    enum class Planted { file, link, folder };
    struct Case {
        const char* name;
        std::string at;
        Planted what;
        int exit_code;
        std::vector<uint32_t> statuses;  // of the records after the version record; none: no core file made
    };
    const uint32_t taken = uint32_t(-101);
    const std::vector<Case> cases = {
        {"earlier dump of the same name", CORE, Planted::file, -101, {}},
        {"link at the core file name", CORE, Planted::link, -101, {}},
        {"stale temporary file", TEMP, Planted::file, -28, {taken, taken, taken}},
        {"link at the temporary name", TEMP, Planted::link, -28, {taken, taken, taken}},
        {"folder at the temporary name", TEMP, Planted::folder, -28, {taken, taken, taken}},
    };
    for (const Case& c : cases) {
        // The earlier dump is a good one; a second run whose version query fails would once have cut it down
        // to a header.
        build([&](sim::MachineBuilder& b) {
            if (c.at == CORE) fault(b, "wmi.method", "HLVN_FwCoredump.CoredumpVerGet", 1, 1, 5);
        });
        ASSERT_EQ(dump().exit_code, 0) << c.name;
        const std::string planted = c.at == CORE ? work_.read(CORE) : "stale bytes of an earlier run";
        if (c.at != CORE || c.what != Planted::file) {
            ASSERT_EQ(unlink(work_.file(CORE).c_str()), 0);
        }
        work_.write("victim", "keep me");
        if (c.what == Planted::link) {
            ASSERT_EQ(symlink(work_.file("victim").c_str(), work_.file(c.at).c_str()), 0) << c.name;
        } else if (c.what == Planted::folder) {
            ASSERT_EQ(mkdir(work_.file(c.at).c_str(), 0755), 0) << c.name;
        } else if (c.at == TEMP) {
            work_.write(TEMP, planted);
        }
        const RunResult r = dump();
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << c.name;
        EXPECT_EQ(r.out, WAIT) << c.name;
        EXPECT_EQ(r.err, FAILED) << c.name;
        EXPECT_EQ(work_.read("victim"), "keep me") << c.name;
        struct stat st {};
        ASSERT_EQ(lstat(work_.file(c.at).c_str(), &st), 0) << c.name;
        const mode_t kind = c.what == Planted::link ? S_IFLNK : c.what == Planted::folder ? S_IFDIR : S_IFREG;
        EXPECT_EQ(st.st_mode & S_IFMT, kind) << c.name;
        if (c.what == Planted::file) {
            EXPECT_EQ(work_.read(c.at), planted) << c.name;
        }
        if (!c.statuses.empty()) {
            const CoreFile f = core();
            ASSERT_EQ(f.records.size(), c.statuses.size() + 1) << c.name;
            for (size_t i = 0; i < c.statuses.size(); ++i) {
                EXPECT_EQ(f.records[i + 1].status, c.statuses[i]) << c.name << " " << i;
                EXPECT_EQ(f.records[i + 1].data, "") << c.name << " " << i;
            }
            EXPECT_TRUE(f.has_trailer) << c.name;
            EXPECT_EQ(f.trailer_count, 4u) << c.name;
        }
        // The folder's next case starts empty.
        if (c.what == Planted::folder) {
            ASSERT_EQ(rmdir(work_.file(c.at).c_str()), 0);
        } else {
            ASSERT_EQ(unlink(work_.file(c.at).c_str()), 0);
        }
        unlink(work_.file(CORE).c_str());
        unlink(work_.file("victim").c_str());
    }
}

TEST_F(CoredumpCli, CoreFileThatCannotBeWrittenIsNotReported) {
    const std::string memory = "\n\nError: Insufficient memory in the system to generate coredump file\n";
    struct Case {
        const char* name;
        std::string call, target;
        int skip;
        uint32_t error;
        int exit_code;
        std::string out_tail, err;
        size_t records = 0;  // kept in the core file, when it is left at all
    };
    const std::vector<Case> cases = {
        {"create on a full disk", "file.create", CORE, 0, 28, -4, memory, ""},
        {"create refused", "file.create", CORE, 0, 13, -101, "", FAILED},
        // version header and data pass, the first segment's header finds the disk full
        {"segment header", "file.write", CORE, 2, 28, -4, memory, ""},
        // the first segment's data
        {"segment data", "file.write", CORE, 3, 28, -4, memory, ""},
        // the temporary file of the second segment
        {"temporary file", "file.write", TEMP, 3, 28, -4, memory, ""},
        // the closing record, after the version record and three segments of two writes each: what was written
        // stays, and the file is named as incomplete
        {"closing record", "file.write", CORE, 8, 28, -4,
         "\n\nError: CoreDump file " + CORE + " is incomplete: its closing record could not be written.\n", "", 4},
    };
    for (const Case& c : cases) {
        build([&](sim::MachineBuilder& b) { fault(b, c.call, c.target, c.skip, 1, c.error); });
        const RunResult r = dump();
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << c.name;
        EXPECT_EQ(r.out, WAIT + c.out_tail) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_FALSE(work_.exists(TEMP)) << c.name;
        if (c.records != 0) {
            const CoreFile f = core();
            EXPECT_EQ(f.records.size(), c.records) << c.name;
            EXPECT_EQ(f.records.back().data, segment_bytes(2)) << c.name;
            EXPECT_FALSE(f.has_trailer) << c.name;
        }
        unlink(work_.file(CORE).c_str());
    }
}

TEST_F(CoredumpCli, GenerationsAndArguments) {
    build([](sim::MachineBuilder&) {}, 0x1601);  // B of generation 1
    const std::string hw = "Command not supported on this Hardware.\n";
    expect_cli_cases(
        {
            {{"-dev=Test Adapter B", "coredump"}, 7, "", hw},
            {{"-dev=Test Adapter B", "coredump", "ddr"}, 7, "", hw},
            {{DEV, "coredump", "ddr"}, 7, "", "Coredump command doesn't support option \"ddr\" on this platform.\n"},
        },
        [&](const std::vector<std::string>& args) { return dump(args); });
    build();  // B of generation 5
    expect_cli_cases({{{"-dev=Test Adapter B", "coredump", "ddr"},
                       7,
                       "",
                       "Coredump command doesn't support option \"ddr_dump\" on this Hardware.\n"}},
                     [&](const std::vector<std::string>& args) { return dump(args); });
    EXPECT_FALSE(work_.exists(CORE));
    // No adapter at all: nothing to dump.
    sim::MachineBuilder empty;
    use_machine(empty);
    expect_cli_cases({{{"coredump"}, 30, "", "device information missing \n"}},
                     [&](const std::vector<std::string>& args) { return dump(args); });
}

}  // namespace
