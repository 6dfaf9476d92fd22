// pixel_loop.h - MOLVA_PIXEL_LOOP, for the codec layer's pixel loops: on
// x86-64 ELF systems each such loop is also built for SSE4.1 and AVX2 and
// the best one for the processor is chosen when the library is loaded (GCC
// and clang function clones). The three-byte pixels need byte shuffles
// that the x86-64 baseline (SSE2) lacks.
//
// The clones' resolvers run inside the dynamic loader, before the runtime
// of ThreadSanitizer is set up, and crash there: a ThreadSanitizer build
// keeps the plain loops.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define MOLVA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOLVA_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(MOLVA_THREAD_SANITIZER)
#define MOLVA_PIXEL_LOOP __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define MOLVA_PIXEL_LOOP
#endif
