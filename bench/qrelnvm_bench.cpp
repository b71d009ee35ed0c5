// The tool's speed and memory on this machine, from one run (not a test; nothing runs it automatically):
//   - `qrelnvm verify` of a 32 MiB package against `openssl dgst -sha256` of the same file (median wall times),
//   - the peak memory of `qrelnvm -y install` of that package on one simulated adapter, as a multiple of its size,
//   - the install of a small package on every adapter of machines with 32 and 64 simulated adapters,
//   - `qrelnvm version` against `/bin/true`.
// The packages are made by the package builder program; the machines by the simulator's machine builder.
//
//   qrelnvm_bench [RUNS]      (RUNS: timed runs of each command, default 7; the build folder holds the programs)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/nvm_types.h"
#include "sim/builder.h"

namespace {

using nlohmann::json;

struct Outcome {
    double seconds = 0;
    long peak_kib = 0;
    int status = -1;
};

// Runs the program with its output thrown away, in `cwd`, with QRELNVM_SIM_DIR set to `machine` when given.
Outcome run(const std::vector<std::string>& args, const std::string& cwd, const std::string& machine = "") {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        if (!machine.empty()) setenv("QRELNVM_SIM_DIR", machine.c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Outcome o;
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.peak_kib = usage.ru_maxrss;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Median wall times of two commands, their runs interleaved so that both see the same machine load.
std::pair<double, double> median_pair(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                      const std::string& cwd, const std::string& machine, int runs) {
    std::vector<double> ta, tb;
    run(a, cwd, machine);  // warm the page cache
    run(b, cwd, machine);
    for (int i = 0; i < runs; ++i) {
        const Outcome x = run(a, cwd, machine);
        if (x.status != 0) throw std::runtime_error(a[0] + " " + a[1] + " failed with " + std::to_string(x.status));
        ta.push_back(x.seconds);
        tb.push_back(run(b, cwd, machine).seconds);
    }
    return {median(ta), median(tb)};
}

std::string program_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

constexpr uint16_t DEVICE_ID = 0x1661;
constexpr uint32_t MIB = 1u << 20;

json package_properties() {
    return {{{"type", 1}, {"text", "Bench firmware"}}, {{"type", 9}, {"text", "299.0.0.0"}},
            {{"type", 2}, {"u16", {DEVICE_ID}}}};
}

// 32 MiB: four signed images with a header and four with a trailer, 4 MiB each.
json big_package() {
    json items = json::array();
    const uint32_t image = 4 * MIB - 4096;
    for (int i = 0; i < 4; ++i) {
        items.push_back({{"type", 10}, {"ordinal", i}, {"description", "management firmware"}, {"length", image},
                         {"data", {{"bin", {{"code_type", 7}, {"payload_size", image - 28 - 260}}}}}});
        items.push_back({{"type", 7}, {"ordinal", i}, {"attr", 0x10}, {"description", "trailer image"},
                         {"length", image},
                         {"data", {{"trailer", {{"image_type", 7}, {"payload", {{"fill", {{"size", image - 288},
                                                                                        {"byte", 0x5A + i}}}}}}}}}});
    }
    return {{"package", {{"properties", package_properties()}, {"items", items}}}};
}

json small_package() {
    json items = json::array();
    items.push_back({{"type", 4}, {"description", "boot"}, {"length", 2048}, {"data", {{"bin", {{"code_type", 5}}}}}});
    return {{"package", {{"properties", package_properties()}, {"items", items}}}};
}

// A machine of `adapters` adapters with two functions each, an install log and a staging area of `staging` bytes.
void make_machine(const std::string& dir, int adapters, uint32_t staging, uint32_t nvm_size) {
    sim::MachineBuilder builder;
    for (int n = 0; n < adapters; ++n) {
        sim::AdapterSetup setup;
        setup.device_id = DEVICE_ID;
        setup.mac = {0x00, 0x0a, 0xf7, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0x30};
        setup.bus = static_cast<uint32_t>(0x10 + n);
        setup.description = "Bench Adapter " + std::to_string(n);
        const std::string id = builder.add_adapter_with_functions(setup, 2);
        builder.machine().find_adapter(id)->nvm_size = nvm_size;
        const std::string log = "2026-12-01 09:30:00\tPackage\t224.1.30.0\t12\tSuccess\t*\n";
        builder.add_nvm_item(id, NVM_TYPE_PKGLOG, 0, 0, 0, std::vector<uint8_t>(log.begin(), log.end()), 8192);
        builder.add_nvm_item(id, NVM_TYPE_UPDATE, 0, 0, NVM_ATTR_NO_CHKSUM, {}, staging);
    }
    builder.write(dir);
}

void make_package(const std::string& bin, const std::string& dir, const std::string& name, const json& desc) {
    write_text(dir + "/" + name + ".json", desc.dump());
    if (run({bin + "/qrelnvm_pkgbuild", dir + "/" + name + ".json", dir + "/" + name}, dir).status != 0)
        throw std::runtime_error("the package builder failed on " + name);
}

// Median time of a fresh install of the small package on every adapter of an `adapters`-adapter machine.
double install_time(const std::string& bin, const std::string& work, int adapters, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const std::string machine = work + "/machine" + std::to_string(adapters) + "_" + std::to_string(i);
        make_machine(machine, adapters, 0x40000, 0x800000);
        const Outcome o = run({bin + "/qrelnvm", "-y", "install", "small.pkg"}, work, machine);
        if (o.status != 0) throw std::runtime_error("install on " + std::to_string(adapters) + " adapters failed");
        times.push_back(o.seconds);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        const std::string bin = program_dir();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qrelnvm_bench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("no temporary folder");
        const std::string work = pattern;
        make_package(bin, work, "big.pkg", big_package());
        make_package(bin, work, "small.pkg", small_package());
        std::ifstream big(work + "/big.pkg", std::ios::binary | std::ios::ate);
        const double package_size = static_cast<double>(big.tellg());

        const std::string quiet = work + "/machine_verify";
        make_machine(quiet, 1, 40 * MIB, 160 * MIB);
        const auto verify = median_pair({bin + "/qrelnvm", "verify", "big.pkg"}, {"openssl", "dgst", "-sha256", "big.pkg"},
                                        work, quiet, runs);
        std::printf("verify of a %.1f MiB package: %.1f ms, openssl dgst -sha256: %.1f ms, ratio %.2f (goal <= 1.25)\n",
                    package_size / MIB, verify.first * 1e3, verify.second * 1e3, verify.first / verify.second);

        const std::string one = work + "/machine_install";
        make_machine(one, 1, 40 * MIB, 160 * MIB);
        const Outcome install = run({bin + "/qrelnvm", "-y", "install", "big.pkg"}, work, one);
        if (install.status != 0) throw std::runtime_error("install of big.pkg failed with " + std::to_string(install.status));
        std::printf("install of the package on one adapter: %.1f ms, peak memory %.1f MiB = %.2f x the package (goal <= 3)\n",
                    install.seconds * 1e3, install.peak_kib / 1024.0, install.peak_kib * 1024.0 / package_size);

        const int install_runs = std::max(1, runs / 2);
        const double t32 = install_time(bin, work, 32, install_runs);
        const double t64 = install_time(bin, work, 64, install_runs);
        std::printf("install of a small package on 32 adapters: %.1f ms, on 64: %.1f ms, ratio %.2f (goal <= 2.3)\n",
                    t32 * 1e3, t64 * 1e3, t64 / t32);

        const auto version = median_pair({bin + "/qrelnvm", "version"}, {"/bin/true", "x"}, work, quiet, runs * 3);
        std::printf("qrelnvm version: %.2f ms, /bin/true: %.2f ms, ratio %.2f (goal <= 3)\n", version.first * 1e3,
                    version.second * 1e3, version.first / version.second);
        if (std::getenv("QRELNVM_BENCH_KEEP") == nullptr)
            run({"rm", "-rf", work}, "");
        else
            std::printf("the machines and packages are kept in %s\n", work.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrelnvm_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
