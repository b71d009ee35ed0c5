// What the processor offers the digests beyond the portable code, asked once per process.
#pragma once

struct cpu_features {
    bool carryless_multiply = false;  // 64-bit carry-less multiplication with SSE4.1
    bool sha256 = false;              // the SHA-256 round instructions with SSSE3 and SSE4.1
};

const cpu_features& host_cpu_features();
