#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "impact/run/number_text.hpp"

using namespace impact;

namespace {

std::string fast_text(double x) {
  char buf[kMaxNumberText];
  return {buf, format_float(buf, x)};
}

std::string reference_text(double x) {
  char buf[kMaxNumberText];
  return {buf, format_float_reference(buf, x)};
}

double from_bits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Compares the two float writers on x and -x; stops reporting after a few differences.
struct Differential {
  int failures = 0;
  long checked = 0;
  void operator()(double x) {
    for (const double v : {x, -x}) {
      ++checked;
      const std::string fast = fast_text(v);
      const std::string reference = reference_text(v);
      if (fast != reference && ++failures <= 10)
        ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(v) << ": " << fast << " vs " << reference;
    }
  }
};

}  // namespace

// The digit search of format_float against the standard library's shortest form over the doubles
// where they could part: random bit patterns (every exponent), the whole fast range bit by bit at
// random, powers of two and ten with their neighbours (the asymmetric interval below a power of
// two, the borders of the fixed layout at 1e-5 and 1e16, the 2^53 end of the range), subnormals,
// short decimals and integers, prices on a cent grid, and ties between two shortest candidates.
TEST(FormatFloat, SameTextAsTheReferenceWriter) {
  Differential check;
  std::mt19937_64 rng(20261213);
  for (int i = 0; i < 300000; ++i) check(from_bits(rng()));
  for (int e = -70; e <= 60; ++e)
    for (int i = 0; i < 3000; ++i) check(std::ldexp(1.0 + static_cast<double>(rng() >> 11) * 0x1p-53, e));
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    for (double y = p, z = p, k = 0; k < 4; ++k, y = std::nextafter(y, 0.0), z = std::nextafter(z, 1e308)) {
      check(y);
      check(z);
    }
  }
  for (int k = -20; k <= 22; ++k) {
    const double p = std::pow(10.0, k);
    double y = p;
    double z = p;
    for (int j = 0; j < 40; ++j, y = std::nextafter(y, 0.0), z = std::nextafter(z, 1e308)) {
      check(y);
      check(z);
    }
  }
  for (std::int64_t i = 0; i < 200000; ++i) {
    const auto d = static_cast<double>(i);
    check(d);
    check(d / 10);
    check(d / 100);
    check(d / 1000);
    check(d * 1e-5);
    check(9007199254740992.0 - d);
    check(9007199254740992.0 + 2 * d);
    check(1e16 - 2 * d);
    check(std::nextafter(d / 100, 0.0));
  }
  std::uniform_real_distribution<double> exponent(-6.0, 17.0);
  for (int i = 0; i < 300000; ++i) {
    const double x = std::pow(10.0, exponent(rng));
    check(x);
    check(std::round(x * 100) / 100);
    check(std::round(x * 1e6) / 1e6);
  }
  check(std::numeric_limits<double>::denorm_min());
  check(std::numeric_limits<double>::min());
  check(std::numeric_limits<double>::max());
  check(std::numeric_limits<double>::infinity());
  check(std::numeric_limits<double>::quiet_NaN());
  check(0.0);
  EXPECT_EQ(check.failures, 0) << "of " << check.checked;
}

TEST(FormatFloat, Layouts) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {0.001953125, "0.001953125"}, {0.1, "0.1"},          {0.3, "0.3"},
      {1.0, "1.0"},                 {-1.5, "-1.5"},        {100.0, "100.0"},
      {1e15, "1000000000000000.0"}, {9007199254740991.0, "9007199254740991.0"},
      {12345.678, "12345.678"},     {0.1 + 0.2, "0.30000000000000004"},
      {10000.0 - 200.2 + 200, "9999.8"},
  };
  for (const Case& c : cases) EXPECT_EQ(fast_text(c.x), c.text) << c.text;
}

TEST(FormatInt, SameTextAsToChars) {
  std::mt19937_64 rng(7);
  int failures = 0;
  auto check = [&](std::int64_t v) {
    char a[kMaxNumberText];
    char b[kMaxNumberText];
    const std::string got(a, format_int(a, v));
    const std::string want(b, std::to_chars(b, b + sizeof b, v).ptr);
    if (got != want && ++failures <= 10) ADD_FAILURE() << want << " written as " << got;
    const auto u = static_cast<std::uint64_t>(v);
    const std::string got_u(a, format_uint(a, u));
    const std::string want_u(b, std::to_chars(b, b + sizeof b, u).ptr);
    if (got_u != want_u && ++failures <= 10) ADD_FAILURE() << want_u << " written as " << got_u;
  };
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t x = rng();
    check(static_cast<std::int64_t>(x >> (x % 64)));
    check(-static_cast<std::int64_t>(x >> (x % 64)));
  }
  std::uint64_t p = 1;
  for (int k = 0; k < 20; ++k, p *= 10)
    for (int d = -1; d <= 1; ++d) {
      check(static_cast<std::int64_t>(p + d));
      check(-static_cast<std::int64_t>(p + d));
    }
  check(0);
  check(std::numeric_limits<std::int64_t>::min());
  check(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(failures, 0);
}
