// Block loops that keep their state in registers and call std::fma are compiled twice on x86-64 (ELF),
// for processors with fused multiply-add and without, the choice made once when the program loads:
// std::fma is then one instruction instead of a library call. The result is the same either way (fma
// rounds once), and nothing else is fused: the build compiles with -ffp-contract=off.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define TARVEL_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define TARVEL_FMA_CLONES
#endif
