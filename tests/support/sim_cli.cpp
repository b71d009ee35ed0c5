#include "tests/support/sim_cli.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

#include "sim/reset_machine.h"

HeldLock::HeldLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock " + path);
}
HeldLock::~HeldLock() { release(); }
void HeldLock::release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool lock_is_held_elsewhere(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

void SimCliTest::use_adapters(int adapters) {
    sim::MachineBuilder builder;
    for (int a = 0; a < adapters; ++a) {
        sim::AdapterSetup desc;
        desc.mac = {0x00, 0x0a, 0xf7, 0x11, static_cast<uint8_t>(0x20 + a), 0x30};
        desc.bus = static_cast<uint32_t>(0x3b + a);
        desc.description = std::string("Test Adapter ") + static_cast<char>('A' + a);
        builder.add_adapter_with_functions(desc, 2);
    }
    use_machine(builder);
}

RunOptions SimCliTest::run_options() const {
    RunOptions options;
    options.cwd = work_.path();
    options.env["QRELNVM_SIM_DIR"] = machine_dir();
    options.env["HOME"] = machine_.path();
    return options;
}

RunResult SimCliTest::run(const std::vector<std::string>& args, const std::string& input) {
    RunOptions options = run_options();
    options.input = input;
    return run_qrelnvm(args, options);
}

sim::Machine SimCliTest::machine_after() const {
    sim::Machine machine;
    std::string error;
    if (!sim::load_machine(machine_dir(), machine, error)) throw std::runtime_error(error);
    return machine;
}

void SimCliTest::reboot(bool cold) {
    sim::Machine machine = machine_after();
    sim::reboot_machine(machine, cold);
    if (!sim::write_file_atomic(machine_dir() + "/machine.json", sim::machine_to_json(machine).dump(2) + "\n"))
        throw std::runtime_error("cannot write " + machine_dir());
}
