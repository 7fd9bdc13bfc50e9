#pragma once
// The instructions a build with AVX2 lanes (CORVALO_LANES) uses beyond SSE2, asked of the
// processor at run time: the configure step's check of the building machine includes this too,
// so that both ask for the same list.

// Whether this processor has them. Plain C, so that the configure check can compile it alone.
static inline int CorvaloCpuHasAvx2Lanes(void) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("lzcnt");
}
