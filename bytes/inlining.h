// Inlining asked of the compiler where standard C++ has no word for it: the hot loops are
// written as small functions that must still become one loop, and a rare path is kept out of
// it so that the loop saves fewer registers.
#pragma once

#if defined(__GNUC__)
#define QUORVEL_ALWAYS_INLINE inline __attribute__((always_inline))
#define QUORVEL_NEVER_INLINE __attribute__((noinline))
#else
#define QUORVEL_ALWAYS_INLINE inline
#define QUORVEL_NEVER_INLINE
#endif
