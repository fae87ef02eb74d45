// Numbers as the report writes them, into raw character buffers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace impact {

namespace number_detail {

static_assert(std::endian::native == std::endian::little, "the digit words are laid out for little-endian targets");

// The 8 digits of v < 10^8, leading zeros included, as ASCII in a 64-bit word whose lowest byte is
// the first digit: the halves, then the pairs, then the digits split in parallel lanes with
// multiplications by reciprocals (10486 / 2^20 for 100 below 10^4, 103 / 2^10 for 10 below 100), so
// that the digits reach memory in one store, without a byte-wise round trip through a buffer.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint32_t v) noexcept {
  std::uint64_t x = (v / 10000) | (std::uint64_t{v % 10000} << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;
  x = tens | ((x - tens * 10) << 8);
  return x | 0x3030303030303030ull;
}

// Stores 8 bytes of a word as they lie in memory on this little-endian target.
inline void store8(char* out, std::uint64_t word) noexcept { std::memcpy(out, &word, 8); }

}  // namespace number_detail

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

// Writes the 8 digits of v < 10^8, leading zeros included, at `out` and returns the end.
inline char* format_eight_digits(char* out, std::uint32_t v) noexcept {
  number_detail::store8(out, number_detail::eight_digits(v));
  return out + 8;
}

}  // namespace impact
