// TARVEL_BLOCK_LOOP marks a loop over a block of bars (a function that runs an indicator over many bars).
// - flatten: every call inside it is inlined where the compiler can, so that the hooks, the blocks they
//   use and their small helpers become one loop whose state may live in registers. Left to its own
//   judgement the compiler stops inlining in the large translation units of the library.
// - On x86-64 (ELF) it is also compiled twice, for processors with fused multiply-add and without, the
//   choice made once when the program loads: std::fma is then one instruction instead of a library
//   call. The result is the same either way (fma rounds once), and nothing else is fused: the build
//   compiles with -ffp-contract=off. Clang refuses the two together (the fuzz build uses it), so there
//   the loop is only flattened.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define TARVEL_BLOCK_LOOP __attribute__((flatten, target_clones("fma", "default")))
#elif defined(__GNUC__)
#define TARVEL_BLOCK_LOOP __attribute__((flatten))
#else
#define TARVEL_BLOCK_LOOP
#endif
