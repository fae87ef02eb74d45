// Numbers as the report writes them, into raw character buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace impact {

// Room one number's text may take: a float (sign, 17 digits, point, exponent) or a 64-bit integer.
inline constexpr std::size_t kMaxNumberText = 32;

// Writes x in the report's number format at `out` (kMaxNumberText bytes of room) and returns the end:
// the shortest digits that read back as x, in fixed notation from 1e-5 up to below 1e16 (integers with
// ".0"), in scientific notation ("1.5e20", "2e-7") elsewhere; "-0.0" and "0.0" for zeros, null when
// not finite.
char* format_float(char* out, double x) noexcept;

// The same text found by way of the standard library's shortest scientific form. format_float takes
// this path outside the range its own digit search covers; tests compare the two.
char* format_float_reference(char* out, double x) noexcept;

// Writes v in decimal at `out` (kMaxNumberText bytes of room) and returns the end.
char* format_int(char* out, std::int64_t v) noexcept;
char* format_uint(char* out, std::uint64_t v) noexcept;

}  // namespace impact
