#pragma once
// Qt's drawing routines built for AVX may return with the upper halves of the vector registers in use.
// Until something clears them, every SSE instruction of code built for plain x86-64 (all of ours) waits
// on them: on some processors number crunching after a chart was drawn or an image filled runs several
// times slower. Loops over whole curves clear them first: one instruction, none without AVX.

namespace platform::rtl {

inline void clearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx"))
        __asm__ volatile("vzeroupper");
#endif
}

} // namespace platform::rtl
