#include "image/cpu_features.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <cpuid.h>
#define QRELNVM_X86_CPUID 1
#endif

namespace {

cpu_features detect() {
    cpu_features f;
#ifdef QRELNVM_X86_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19), pclmul = c & (1u << 1);
    f.carryless_multiply = pclmul && sse41;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) f.sha256 = (b & (1u << 29)) && ssse3 && sse41;
#endif
    return f;
}

}  // namespace

const cpu_features& host_cpu_features() {
    static const cpu_features features = detect();
    return features;
}
