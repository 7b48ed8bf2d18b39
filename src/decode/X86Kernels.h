// Whether the kernels built for instructions beyond x86-64's baseline are
// compiled in: each is a function with a target attribute, run only where
// the processor reports those instructions. That takes GCC or Clang on
// x86-64; elsewhere only the portable kernels are built.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORLE_X86_KERNELS 1
#else
#define QUORLE_X86_KERNELS 0
#endif
