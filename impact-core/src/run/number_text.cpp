#include "impact/run/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace impact {

namespace {

using number_detail::eight_digits;
using number_detail::store8;
using u128 = unsigned __int128;

constexpr std::uint64_t kPow10[20] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000,
                                      10000000000000000,
                                      100000000000000000,
                                      1000000000000000000,
                                      10000000000000000000u};

// Number of decimal digits of v (1 for 0).
inline int digit_count(std::uint64_t v) noexcept {
  const int bits = 64 - __builtin_clzll(v | 1);
  const int t = (bits * 1233) >> 12;  // floor(log10(2^bits)), one short at most
  return t + ((v | 1) >= kPow10[t] ? 1 : 0);  // v | 1: 0 has one digit
}

// Writes the last `width` (1..20) decimal digits of v at `out`, with leading zeros where v is shorter,
// and returns the end. Stores whole words: up to 7 bytes past the end are overwritten.
[[gnu::always_inline]] inline char* fixed_digits(char* out, std::uint64_t v, int width) noexcept {
  if (width <= 8) {
    store8(out, eight_digits(static_cast<std::uint32_t>(v % 100000000)) >> (8 * (8 - width)));
  } else if (width <= 16) {
    const std::uint64_t high = v / 100000000 % 100000000;
    store8(out, eight_digits(static_cast<std::uint32_t>(high)) >> (8 * (16 - width)));
    store8(out + width - 8, eight_digits(static_cast<std::uint32_t>(v % 100000000)));
  } else {
    const std::uint64_t upper = v / 100000000;
    store8(out, eight_digits(static_cast<std::uint32_t>(upper / 100000000 % 100000000)) >> (8 * (24 - width)));
    store8(out + width - 16, eight_digits(static_cast<std::uint32_t>(upper % 100000000)));
    store8(out + width - 8, eight_digits(static_cast<std::uint32_t>(v % 100000000)));
  }
  return out + width;
}

// q / 10^k for k in 1..17, a division by a constant (a multiplication) in every branch instead of a
// hardware division by a variable.
inline std::uint64_t div_pow10(std::uint64_t q, int k) noexcept {
  switch (k) {
    case 1: return q / kPow10[1];
    case 2: return q / kPow10[2];
    case 3: return q / kPow10[3];
    case 4: return q / kPow10[4];
    case 5: return q / kPow10[5];
    case 6: return q / kPow10[6];
    case 7: return q / kPow10[7];
    case 8: return q / kPow10[8];
    case 9: return q / kPow10[9];
    case 10: return q / kPow10[10];
    case 11: return q / kPow10[11];
    case 12: return q / kPow10[12];
    case 13: return q / kPow10[13];
    case 14: return q / kPow10[14];
    case 15: return q / kPow10[15];
    case 16: return q / kPow10[16];
    case 17: return q / kPow10[17];
    default: return q / kPow10[k];
  }
}

// Lays out significant digits `d` (n of them, the first nonzero) whose first digit has decimal
// exponent m, in the report's format; the sign is already written.
char* lay_out(char* w, const char* d, int n, int m) noexcept {
  if (m >= -5 && m <= -1) {
    *w++ = '0';
    *w++ = '.';
    for (int z = 0; z < -m - 1; ++z) *w++ = '0';
    std::memcpy(w, d, static_cast<std::size_t>(n));
    return w + n;
  }
  if (m >= 0 && m <= 15) {
    const int int_len = m + 1;
    if (n <= int_len) {
      std::memcpy(w, d, static_cast<std::size_t>(n));
      w += n;
      for (int z = n; z < int_len; ++z) *w++ = '0';
      *w++ = '.';
      *w++ = '0';
      return w;
    }
    std::memcpy(w, d, static_cast<std::size_t>(int_len));
    w += int_len;
    *w++ = '.';
    std::memcpy(w, d + int_len, static_cast<std::size_t>(n - int_len));
    return w + (n - int_len);
  }
  *w++ = d[0];
  if (n > 1) {
    *w++ = '.';
    std::memcpy(w, d + 1, static_cast<std::size_t>(n - 1));
    w += n - 1;
  }
  *w++ = 'e';
  return std::to_chars(w, w + 8, m).ptr;
}

// Shortest digits of a positive normal x in [2^-9, 2^53), found with exact integer arithmetic: x is
// M * 2^E, and with s decimals (17 or 18 significant digits) the values x, x + ulp/2 and x - ulp/2
// (a quarter ulp below a power of two) times 10^s * 2^(2-E) are integers below 2^119, so that their
// integer parts at that scale are shifts. Digits are then removed while the interval of texts that
// read back as x still holds a number at the coarser step; of those the one nearest x is taken (ties to
// an even last digit), the choice of the shortest round-trip algorithms. Stores the digits as an
// integer, their count and the decimal exponent of the first; returns false outside the range.
bool shortest_digits(double x, std::uint64_t& digits, int& count, int& first_exponent) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  if (biased == 0) return false;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mant = fraction | (std::uint64_t{1} << 52);
  const int e2 = biased - 1075;  // x = mant * 2^e2
  if (e2 < -61 || e2 > 0) return false;

  // floor(log10(2^(e2+52))): x lies in [10^f, 10^(f+2)), so s = 16 - f decimals give 17 or 18 digits.
  const int f = ((e2 + 52) * 78913) >> 18;
  const int s = 16 - f;  // 1..19
  const u128 p = kPow10[s];
  const int k = 2 - e2;  // 2..63
  const u128 mask = (u128{1} << k) - 1;
  const u128 scaled = u128{mant * 4} * kPow10[s];  // one 64 x 64 bit product
  const u128 hi = scaled + 2 * p;
  const bool lower_closer = fraction == 0 && biased > 1;
  const u128 lo = scaled - (lower_closer ? p : 2 * p);
  const bool accept = (mant & 1) == 0;  // an even mantissa owns the midpoints to its neighbours

  auto vr = static_cast<std::uint64_t>(scaled >> k);
  auto vp = static_cast<std::uint64_t>(hi >> k);
  auto vm = static_cast<std::uint64_t>(lo >> k);
  bool hi_exact = (hi & mask) == 0;
  bool lo_exact = (lo & mask) == 0;
  const u128 rest = scaled & mask;
  const u128 half = u128{1} << (k - 1);
  int vs_half = rest > half ? 1 : (rest < half ? -1 : 0);  // fraction of x at this step against 1/2
  bool rest_zero = rest == 0;
  int exponent = -s;  // the value is vr.fraction * 10^exponent

  for (;;) {
    const std::uint64_t np = vp / 10;
    const std::uint64_t nm = vm / 10;
    const bool np_exact = hi_exact && vp % 10 == 0;
    const bool nm_exact = lo_exact && vm % 10 == 0;
    const std::uint64_t top = np - (np_exact && !accept ? 1 : 0);  // np >= 1 when exact: hi > 0
    const std::uint64_t bottom = nm + (nm_exact && accept ? 0 : 1);
    if (bottom > top) break;
    const auto digit = static_cast<unsigned>(vr % 10);
    vs_half = digit > 5 ? 1 : (digit < 5 ? -1 : (rest_zero ? 0 : 1));
    rest_zero = rest_zero && digit == 0;
    vr /= 10;
    vp = np;
    vm = nm;
    hi_exact = np_exact;
    lo_exact = nm_exact;
    ++exponent;
  }
  const std::uint64_t top = vp - (hi_exact && !accept ? 1 : 0);
  const std::uint64_t bottom = vm + (lo_exact && accept ? 0 : 1);
  std::uint64_t q = vr + ((vs_half > 0 || (vs_half == 0 && (vr & 1) != 0)) ? 1 : 0);
  if (q > top) q = top;
  if (q < bottom) q = bottom;

  digits = q;
  count = digit_count(q);
  first_exponent = exponent + count - 1;
  return true;
}

}  // namespace

char* format_float_reference(char* out, double x) noexcept {
  if (!std::isfinite(x)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  if (x == 0) {
    if (std::signbit(x)) *out++ = '-';
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  // Shortest round-trip form in scientific notation: "d[.ddd]e±XX[X]".
  char sci[32];
  const char* const sci_end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
  const char* p = sci;
  if (*p == '-') *out++ = *p++;
  char digits[20];
  int n = 0;
  digits[n++] = *p++;
  if (*p == '.')
    for (++p; *p != 'e'; ++p) digits[n++] = *p;
  ++p;  // 'e'
  const bool exp_negative = *p == '-';
  ++p;  // sign
  int m = 0;
  for (; p != sci_end; ++p) m = m * 10 + (*p - '0');
  return lay_out(out, digits, n, exp_negative ? -m : m);
}

char* format_float(char* out, double x) noexcept {
  std::uint64_t q = 0;
  int n = 0;
  int m = 0;
  if (!shortest_digits(std::fabs(x), q, n, m)) return format_float_reference(out, x);
  // The same layouts as lay_out's for the exponents this range has (-3..15), from the digits in a
  // register: "0.00ddd", "ddd00.0" or "ddd.ddd".
  char* w = out;
  if (x < 0) *w++ = '-';
  if (m < 0) {
    std::memcpy(w, "0.00", 4);  // m >= -3: "0." and up to two zeros; the digits cover the rest
    return fixed_digits(w + 1 - m, q, n);
  }
  const int int_len = m + 1;
  if (n <= int_len) {
    w = fixed_digits(w, q * kPow10[int_len - n], int_len);  // below 10^16: the product fits
    std::memcpy(w, ".0", 2);
    return w + 2;
  }
  const int frac_len = n - int_len;
  const std::uint64_t integer = div_pow10(q, frac_len);
  w = fixed_digits(w, integer, int_len);
  *w++ = '.';
  return fixed_digits(w, q - integer * kPow10[frac_len], frac_len);
}

char* format_uint(char* out, std::uint64_t v) noexcept { return fixed_digits(out, v, digit_count(v)); }

char* format_int(char* out, std::int64_t v) noexcept {
  if (v < 0) {
    *out++ = '-';
    return format_uint(out, std::uint64_t{0} - static_cast<std::uint64_t>(v));
  }
  return format_uint(out, static_cast<std::uint64_t>(v));
}

}  // namespace impact
