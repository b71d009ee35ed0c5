// Verification of a 32 MiB package: four BIN images and four trailer images of 4 MiB, all signed. Also the two
// digests alone over the whole package. The package is written to QRELNVM_BENCH_PACKAGE when it is set, so that
// other tools can be timed on the same bytes; otherwise to "verify_bench.pkg" in a temporary folder under TMPDIR
// (default /tmp) that is removed at the end, or kept, with its path printed, when QRELNVM_BENCH_KEEP is set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "image/crc32.h"
#include "image/package_verify.h"
#include "image/sha256.h"
#include "pkgkit/images.h"
#include "pkgkit/package.h"

namespace {

// The temporary folder of the package, made when the package is first written.
std::string g_folder;

std::string package_path() {
    if (const char* path = getenv("QRELNVM_BENCH_PACKAGE")) return path;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/verify_bench.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        perror("verify_bench: no temporary folder");
        exit(1);
    }
    g_folder = pattern;
    return g_folder + "/verify_bench.pkg";
}

void remove_or_keep_folder() {
    if (g_folder.empty()) return;
    if (getenv("QRELNVM_BENCH_KEEP") != nullptr) {
        printf("verify_bench: the package is kept in %s\n", g_folder.c_str());
        return;
    }
    std::remove((g_folder + "/verify_bench.pkg").c_str());
    rmdir(g_folder.c_str());
}

const pkgkit::bytes& bench_package() {
    static pkgkit::bytes pkg = [] {
        using namespace pkgkit;
        const size_t image_size = 4u << 20;
        PackageDescription s;
        s.props = {text_prop(9, "1.0")};
        for (uint16_t i = 0; i < 4; ++i) {
            BinImage b;
            b.code_type = 7;
            b.payload_size = image_size - 28 - 260;
            Item bin;
            bin.type = 10;
            bin.ordinal = i;
            bin.data = bin_image(b);
            s.items.push_back(bin);
            TrailerImage t;
            t.payload = bytes(image_size - 288, uint8_t(i));
            Item trl;
            trl.type = 7;
            trl.ordinal = i;
            trl.attr = 0x10;
            trl.data = trailer_image(t);
            s.items.push_back(trl);
        }
        bytes p = package(s);
        std::ofstream out(package_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
        return p;
    }();
    return pkg;
}

void BM_VerifyPkg(benchmark::State& state) {
    const auto& pkg = bench_package();
    for (auto _ : state) {
        int32_t index;
        int32_t rc = qrelnvmVerifyPkg(pkg.data(), pkg.size(), &index);
        if (rc != 0) state.SkipWithError("package does not verify");
        benchmark::DoNotOptimize(rc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pkg.size()));
}

void BM_Crc32(benchmark::State& state) {
    const auto& pkg = bench_package();
    for (auto _ : state) benchmark::DoNotOptimize(calc_crc32(0xFFFFFFFFu, pkg.data(), pkg.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pkg.size()));
}

void BM_Sha256(benchmark::State& state) {
    const auto& pkg = bench_package();
    for (auto _ : state) {
        qrel::sha256_ctx ctx;
        uint8_t digest[32];
        qrel::sha256_init(&ctx);
        qrel::sha256_update(&ctx, pkg.data(), pkg.size());
        qrel::sha256_final(&ctx, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pkg.size()));
}

}  // namespace

BENCHMARK(BM_VerifyPkg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_or_keep_folder();
    return 0;
}
