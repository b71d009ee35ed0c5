// The files the tool writes, each tried with something else at its name (links, a hard link, a folder, a FIFO), a
// refused create, a full disk, a run killed while writing and one ended by a signal: what was there is never written
// through, no run waits on a FIFO, a failure keeps the earlier file and says so with its own text and status, and no
// temporary file stays behind a run that ends, unless it was killed outright.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "image/nvm_types.h"
#include "tests/support/option_store_setup.h"
#include "tests/support/sim_cli.h"

namespace fs = std::filesystem;

namespace {

const std::string A = "-dev=Test Adapter A";
const std::string kOld = "the earlier file\n";
const std::string kPrecious = "someone else's file\n";

enum class Plant {
    symlink, dangling_link, hard_link, folder, fifo, refused_create, full_disk, killed, signalled, ignored_signal
};

struct PlantCase {
    Plant plant;
    const char* label;
    int signal = 0;  // for a signalled run: the signal that ends it while the file is written
};

const std::vector<PlantCase> kPlants = {
    {Plant::symlink, "symlink"},        {Plant::dangling_link, "dangling link"},
    {Plant::hard_link, "hard link"},    {Plant::folder, "folder"},
    {Plant::fifo, "FIFO"},              {Plant::refused_create, "refused create"},
    {Plant::full_disk, "full disk"},    {Plant::killed, "run killed while writing"},
    {Plant::signalled, "SIGTERM while writing", SIGTERM},
    {Plant::signalled, "SIGINT while writing", SIGINT},
    {Plant::signalled, "SIGHUP while writing", SIGHUP},
    {Plant::ignored_signal, "SIGHUP while writing, ignored from the start", SIGHUP},
};
// Plants that are rules on the machine rather than something at the name.
bool planted_by_rule(Plant p) {
    return p == Plant::refused_create || p == Plant::full_disk || p == Plant::killed || p == Plant::signalled ||
           p == Plant::ignored_signal;
}
// Rules after which the name keeps the earlier file.
bool keeps_earlier_file(Plant p) { return planted_by_rule(p) && p != Plant::ignored_signal; }

// A file written whole by a command, and how the command reports that it cannot open or write it.
struct WrittenFile {
    const char* name;
    std::vector<std::string> args;
    int open_failure;  // exit code when the file cannot be had under its name
    int write_failure;  // exit code when its bytes do not all reach the disk
    std::string open_text;  // in standard output and error
    std::string write_text;
};

class WrittenFilesCli : public SimCliTest {
protected:
    void SetUp() override {
        sim::AdapterSetup desc;
        desc.mac = {0x00, 0x0a, 0xf7, 0x11, 0x20, 0x30};
        desc.bus = 0x3b;
        desc.device_id = 0x1661;
        desc.description = "Test Adapter A";
        OptionStoreSetup setup;
        setup.functions = 2;
        const std::string id = builder_.add_adapter_with_functions(desc, setup.functions);
        add_table_options(builder_, id, setup);
        builder_.add_nvm_item(id, NVM_TYPE_SYSTEMCFG, 0, 0, 0, std::vector<uint8_t>(40, 0x5a), 64);
        use_machine(builder_);
        run({"version"});  // the configuration file: later runs log
    }

    // Puts `plant` at `name`; the fault plants are rules on the machine.
    void plant(Plant p, const std::string& name) {
        const std::string path = work_.file(name);
        switch (p) {
            case Plant::symlink: fs::create_symlink(outside_.file("victim"), path); break;
            case Plant::dangling_link: fs::create_symlink(outside_.file("nowhere"), path); break;
            case Plant::hard_link: fs::create_hard_link(outside_.file("victim"), path); break;
            case Plant::folder: fs::create_directory(path); break;
            case Plant::fifo: work_.make_fifo(name); break;
            case Plant::refused_create:
            case Plant::full_disk:
            case Plant::killed:
            case Plant::signalled:
            case Plant::ignored_signal: {
                static const std::map<Plant, std::pair<const char*, int>> kRules = {
                    {Plant::refused_create, {"file.create", 13}},
                    {Plant::full_disk, {"file.write", 28}},
                    {Plant::killed, {"process.stop", 9}},
                    {Plant::signalled, {"process.pause", 0}},
                    {Plant::ignored_signal, {"process.pause", 0}}};
                sim::MachineBuilder faulty = builder_;
                faulty.add_fault(kRules.at(p).first, name).error = kRules.at(p).second;
                use_machine(faulty);
                if (keeps_earlier_file(p)) work_.write(name, kOld);
                break;
            }
        }
    }
    void clear(const std::string& name) {
        fs::remove_all(work_.file(name));
        use_machine(builder_);
        outside_.write("victim", kPrecious);
    }
    // What is left outside the working folder, and no temporary file inside it.
    void expect_outside_untouched(const std::string& label) {
        EXPECT_EQ(outside_.read("victim"), kPrecious) << label;
        EXPECT_FALSE(fs::exists(outside_.file("nowhere"))) << label;
        for (const fs::directory_entry& e : fs::directory_iterator(work_.path()))
            EXPECT_NE(e.path().extension(), ".part") << label << ": " << e.path();
    }
    // Removes what a killed run left: its temporary files; how many there were.
    int remove_temporary_files() {
        std::vector<fs::path> left;
        for (const fs::directory_entry& e : fs::directory_iterator(work_.path()))
            if (e.path().extension() == ".part") left.push_back(e.path());
        for (const fs::path& path : left) fs::remove(path);
        return static_cast<int>(left.size());
    }
    bool regular(const std::string& name) { return fs::is_regular_file(fs::symlink_status(work_.file(name))); }
    // Runs the tool with what `p` plants; a signalled run gets its signal when the writer holds it.
    RunResult run_with(const PlantCase& p, const std::vector<std::string>& args) {
        RunOptions options = run_options();
        options.signal_when_stopped = p.signal;
        if (p.plant == Plant::ignored_signal) options.ignored_signal = p.signal;
        return run_qrelnvm(args, options);
    }

    sim::MachineBuilder builder_;
    TempDir outside_;
};

}  // namespace

TEST_F(WrittenFilesCli, WholeFileOutputsReplaceWhatIsAtTheirNameOnlyWhenComplete) {
    const std::string failed_backup = "Failed to Backup NVM contents\n";
    const std::string failed_save =
        "Error: Failed to save NVM configuration options. Please review qrelnvm.log for more details.\n";
    const std::vector<WrittenFile> files = {
        {"000af7112030.pkg", {A, "backup"}, -101, -104, failed_backup, failed_backup},
        {"named.pkg", {A, "backup=named.pkg"}, -101, -104, failed_backup, failed_backup},
        {"cfg.pkg", {A, "backup=cfg.pkg", "cfg"}, -101, -104, failed_backup, failed_backup},
        {"opts.bat", {A, "saveoptions", "opts.bat"}, -1, -1, "Can't open profile file opts.bat\n" + failed_save,
         failed_save},
        {"rm.txt", {A, "resmgmt", "save", "rm.txt"}, -101, -104, "Error : Unable to create the file rm.txt\n",
         "Error : Unable to write the file rm.txt\n"},
    };
    for (const WrittenFile& f : files) {
        for (const PlantCase& p : kPlants) {
            const std::string label = std::string(f.name) + " with " + p.label;
            clear(f.name);
            plant(p.plant, f.name);
            const RunResult r = run_with(p, f.args);
            const std::string said = r.out + r.err;
            switch (p.plant) {
                case Plant::folder:
                case Plant::refused_create:
                    EXPECT_EQ(r.exit_code, exit_status(f.open_failure)) << label << said;
                    EXPECT_NE(said.find(f.open_text), std::string::npos) << label << said;
                    break;
                case Plant::full_disk:
                    EXPECT_EQ(r.exit_code, exit_status(f.write_failure)) << label << said;
                    EXPECT_NE(said.find(f.write_text), std::string::npos) << label << said;
                    break;
                case Plant::killed:  // its temporary file stays; the name keeps the earlier file
                    EXPECT_EQ(r.exit_code, 9) << label << said;
                    EXPECT_EQ(remove_temporary_files(), 1) << label;
                    break;
                case Plant::signalled:  // ended by the signal, without its temporary file
                    EXPECT_EQ(r.exit_code, 128 + p.signal) << label << said;
                    break;
                default:  // the name itself is replaced by the new file
                    EXPECT_EQ(r.exit_code, 0) << label << said;
                    EXPECT_TRUE(regular(f.name)) << label;
                    EXPECT_GT(fs::file_size(work_.file(f.name)), 0u) << label;
            }
            if (p.plant == Plant::folder) {
                EXPECT_TRUE(fs::is_directory(work_.file(f.name))) << label;
            }
            if (keeps_earlier_file(p.plant)) {
                EXPECT_EQ(work_.read(f.name), kOld) << label;
            }
            expect_outside_untouched(label);
        }
    }
    // saveoptions given a folder's name cannot open it: the name is not dropped as a package folder would be.
    clear("folder");
    plant(Plant::folder, "folder");
    EXPECT_EQ(run({A, "saveoptions", "folder"}).err, "Can't open profile file folder\n" + failed_save);
}

TEST_F(WrittenFilesCli, ReadOnlyFolderKeepsTheEarlierFiles) {
    if (geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root; the refused-create rows stand for it";
    work_.write("opts.bat", kOld);
    ASSERT_EQ(chmod(work_.path().c_str(), 0555), 0);
    const RunResult r = run({A, "saveoptions", "opts.bat"});
    chmod(work_.path().c_str(), 0755);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(work_.read("opts.bat"), kOld);
}

TEST_F(WrittenFilesCli, ConfigurationAndLogAreUsedOnlyAsRegularFiles) {
    const std::string conf = QRELNVM_CONF_FILE, log = QRELNVM_LOG_FILE;
    for (const PlantCase& p : kPlants) {
        const std::string label = conf + " with " + p.label;
        clear(conf);
        plant(p.plant, conf);
        if (keeps_earlier_file(p.plant)) fs::remove(work_.file(conf));  // the first run, which writes it
        const RunResult r = run_with(p, {"version"});
        EXPECT_EQ(r.exit_code, p.plant == Plant::killed ? 9 : p.plant == Plant::signalled ? 128 + p.signal : 0) << label;
        EXPECT_EQ(r.out.find("Log file creation failed"), std::string::npos) << label << r.out;
        switch (p.plant) {
            case Plant::hard_link: EXPECT_EQ(work_.read(conf), kPrecious) << label; break;  // read, not written
            case Plant::folder: EXPECT_TRUE(fs::is_directory(work_.file(conf))) << label; break;
            case Plant::refused_create:
            case Plant::full_disk:
            case Plant::killed:
            case Plant::signalled: EXPECT_FALSE(fs::exists(work_.file(conf))) << label; break;  // never cut short
            default:
                EXPECT_TRUE(regular(conf)) << label;
                EXPECT_EQ(work_.read(conf), QRELNVM_DEFAULT_CONF_TEXT) << label;
        }
        if (p.plant == Plant::killed) {
            EXPECT_EQ(remove_temporary_files(), 1) << label;
        }
        expect_outside_untouched(label);
    }
    // A log that is not a regular file of its own is not written: the run says so and goes on.
    clear(conf);
    run({"version"});
    for (const PlantCase& p : kPlants) {
        if (planted_by_rule(p.plant)) continue;
        const std::string label = log + " with " + p.label;
        clear(log);
        plant(p.plant, log);
        const RunResult r = run({"version"});
        EXPECT_EQ(r.exit_code, 0) << label;
        EXPECT_EQ(r.out.rfind("ERROR: Log file creation failed\n", 0), 0u) << label << r.out;
        EXPECT_FALSE(regular(log) && p.plant != Plant::hard_link) << label;
        expect_outside_untouched(label);
    }
}
