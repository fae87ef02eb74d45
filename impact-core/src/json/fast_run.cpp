#include "impact/json/fast_run.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace impact::json {

namespace {

// Reserves a long record array at once. On Linux its memory is offered huge pages: records written
// one after another fault a page at a time, and with 4 KiB pages those faults cost about a third of
// the whole read; pages stay claimed only when written, so an estimate that falls long costs address
// space, not memory.
template <class T>
void reserve_records(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t end = begin + v.capacity() * sizeof(T);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1), last = end & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // advice only
#endif
}

// Powers of ten that are exact doubles.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
constexpr std::uint64_t kPow10IntWide[] = {1,         10,         100,         1000,         10000,
                                           100000,    1000000,    10000000,    100000000,    1000000000,
                                           10000000000, 100000000000, 1000000000000, 10000000000000,
                                           100000000000000, 1000000000000000};

// The value of n (1 to 8) digits held in the first n bytes of `v` (bytes in text order).
[[gnu::always_inline]] inline std::uint64_t digits_value(std::uint64_t v, int n) {
  // The n digits as the high bytes of a word of eight (leading zeros below), then combined.
  std::uint64_t w = (v & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - n));
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
  return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}

// The value of n (1 to 16) digits at p; p + 16 is inside the text.
[[gnu::always_inline]] inline std::uint64_t digits_value(const char* p, int n) {
  std::uint64_t lo, hi;
  if (n <= 8) {
    std::memcpy(&lo, p, 8);
    return digits_value(lo, n);
  }
  std::memcpy(&hi, p, 8);
  std::memcpy(&lo, p + n - 8, 8);
  return digits_value(hi, n - 8) * 100000000 + digits_value(lo, 8);
}

// Consumes a run of digits from q, eight at a time where the text allows. `m` takes the digits while
// it holds at most 19 of them (then it is exact); `count` counts them all.
inline const char* digits(const char* q, const char* end, std::uint64_t& m, int& count) {
  while (end - q >= 8) {
    std::uint64_t v;
    std::memcpy(&v, q, 8);
    // A byte is a digit when its high nibble is 3 and adding 6 leaves it so. Carries only leave
    // bytes that are flagged already, so the first flagged byte is the first non-digit.
    const std::uint64_t flags = ((v & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030) |
                                (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) ^ 0x3030303030303030);
    const int n = flags == 0 ? 8 : std::countr_zero(flags) / 8;
    if (n == 0) return q;
    if (count + n <= 19) m = m * kPow10Int[n] + digits_value(v, n);
    count += n;
    q += n;
    if (n < 8) return q;
  }
  for (; q != end && is_digit(*q); ++q, ++count)
    if (count < 19) m = m * 10 + static_cast<std::uint64_t>(*q - '0');
  return q;
}

// A number as written: its bytes, and its digits when they fit a 64-bit integer.
struct Number {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::uint64_t digits = 0;  // all digits of the integer and fraction parts, when `short_form`
  int exp10 = 0;             // value = digits x 10^exp10, when `short_form`
  bool negative = false;
  bool integral = true;      // neither fraction nor exponent
  bool short_form = false;   // at most 19 digits
};

// Records whose fields are all numbers (candles, levels, derivatives): their array form is read as a row.
template <class T, std::size_t J>
using FieldType = std::remove_cvref_t<decltype(std::declval<T&>().*(std::get<J>(Record<T>::fields).member))>;
template <class V>
constexpr bool kNumberField = std::is_same_v<V, double> || std::is_same_v<V, std::int64_t>;
template <class T, std::size_t... J>
constexpr bool all_numbers(std::index_sequence<J...>) {
  return (kNumberField<FieldType<T, J>> && ...);
}
template <class T>
constexpr bool row_record() {
  if constexpr (requires { Record<T>::fields; }) {
    constexpr std::size_t n = RecordReader<T>::N;
    return n >= 2 && all_numbers<T>(std::make_index_sequence<n>{});
  } else {
    return false;
  }
}
template <class T>
constexpr bool kRowRecord = row_record<T>();

// Every member answers false for "not handled": the exact reader then reads the text.
class Scanner {
 public:
  Scanner(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  bool value(double& out) {
    Number n;
    return number(n) && convert(n, out);
  }

  bool value(std::int64_t& out) {
    Number n;
    return number(n) && convert(n, out);
  }

  [[gnu::always_inline]] static bool convert(const Number& n, double& out) {
    if (n.short_form && n.digits <= (std::uint64_t{1} << 53) && n.exp10 >= -22 && n.exp10 <= 22) {
      // Both operands are exact doubles: one correctly rounded operation, as the full conversion.
      double d = static_cast<double>(n.digits);
      d = n.exp10 < 0 ? d / kPow10[-n.exp10] : d * kPow10[n.exp10];
      out = n.negative ? -d : d;
      return true;
    }
    return convert_text(n, out);
  }

  // The full conversion of the number's text.
  [[gnu::noinline]] static bool convert_text(const Number& n, double& out) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(n.begin, n.end, v);
    if (ec != std::errc() || ptr != n.end || !std::isfinite(v)) return false;
    out = v;
    return true;
  }

  [[gnu::always_inline]] static bool convert(const Number& n, std::int64_t& out) {
    if (!n.integral || !n.short_form) return false;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (n.negative) {
      // "-0" is a float to the exact reader, so no integer.
      if (n.digits == 0 || n.digits > kMax + 1) return false;
      out = static_cast<std::int64_t>(0 - n.digits);
    } else {
      if (n.digits > kMax) return false;
      out = static_cast<std::int64_t>(n.digits);
    }
    return true;
  }

  bool value(tarvel::TradeSide& out) {
    // The two words as written, compared whole; anything else is read as a string below.
    skip_space();
    if (end_ - p_ >= 6) {
      if (std::memcmp(p_, "\"buy\"", 5) == 0) {
        out = tarvel::TradeSide::Buy;
        p_ += 5;
        return true;
      }
      if (std::memcmp(p_, "\"sell\"", 6) == 0) {
        out = tarvel::TradeSide::Sell;
        p_ += 6;
        return true;
      }
    }
    std::string_view w;
    if (!plain_string(w)) return false;
    if (w == "buy") out = tarvel::TradeSide::Buy;
    else if (w == "sell") out = tarvel::TradeSide::Sell;
    else return false;
    return true;
  }

  template <class T>
  bool value(std::optional<T>& out) {
    skip_space();
    if (literal("null")) {
      out.reset();
      return true;
    }
    out.emplace();
    return value(*out);
  }

  // Growing a long array by doubling copies it and touches twice its memory; after 64 records the
  // text they took tells how many the rest of the text can hold, and that is reserved at once
  // (address space only: pages are claimed when written). Short arrays start at the length of the
  // last array of their kind (the levels of a book, the prints of a bar).
  template <class T>
  bool value(std::vector<T>& out) {
    static thread_local std::size_t last_length = 0;
    out.clear();
    if (!eat('[')) return false;
    if (eat(']')) return true;
    if (last_length > 0 && last_length <= 64) out.reserve(last_length);
    const char* start = p_;
    do {
      if (out.size() == 64 && out.capacity() < 128) {
        const std::size_t per = std::max<std::size_t>(static_cast<std::size_t>(p_ - start) / 64, 2);
        reserve_records(out, 64 + static_cast<std::size_t>(end_ - p_) / per + 16);
      }
      if (!value(out.emplace_back())) return false;
    } while (eat(','));
    last_length = out.size();
    return eat(']');
  }

  // The books and the prints go straight into their flat arrays, bar after bar.
  bool value(BookSeries& out) {
    out = BookSeries{};
    return series(out.sides(), [this](Ragged<Level>& r) { return book(r); });
  }

  bool value(PrintSeries& out) {
    out = PrintSeries{};
    return series(out.lists(), [this](Ragged<TradePrint>& r) { return group(r); });
  }

  template <class T, class = decltype(Record<T>::fields)>
  bool value(T& out) {
    using R = RecordReader<T>;
    skip_space();
    if (p_ == end_) return false;
    if (*p_ == '[') {
      if constexpr (kRowRecord<T>) {
        if (row(out)) return true;
      }
      ++p_;
      std::size_t k = 0;
      if constexpr (R::N <= 4) {
        // Levels and prints: their few fields read in order, without looking each one up.
        if (!eat(']') && !(in_order(out, k, std::make_index_sequence<R::N>{}) && eat(']'))) return false;
      } else if (!eat(']')) {
        do {
          if (k == R::N || !field<T>(k, out)) return false;
          ++k;
        } while (eat(','));
        if (!eat(']')) return false;
      }
      for (std::size_t j = k; j < R::N; ++j)
        if (R::kRequired[j]) return false;
      return true;
    }
    if (*p_ != '{') return false;
    ++p_;
    std::uint32_t seen = 0;
    static_assert(R::N <= 32);
    if (!eat('}')) {
      do {
        std::string_view key;
        if (!plain_string(key) || !eat(':')) return false;
        const int j = R::index_of(key);
        if (j < 0 || !field<T>(static_cast<std::size_t>(j), out)) return false;
        seen |= std::uint32_t{1} << j;
      } while (eat(','));
      if (!eat('}')) return false;
    }
    for (std::size_t j = 0; j < R::N; ++j)
      if (R::kRequired[j] && !(seen & (std::uint32_t{1} << j))) return false;
    return true;
  }

  // A string of printable ASCII without escapes (anything else is left to the exact reader).
  bool plain_string(std::string_view& out) {
    if (!eat('"')) return false;
    const char* s = p_;
    while (p_ != end_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = {s, static_cast<std::size_t>(p_ - s)};
        ++p_;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) return false;
      ++p_;
    }
    return false;
  }

  bool eat(char c) {
    skip_space();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // The flat arrays are reserved once from the text their first 64 records (or groups) took, as the
  // long arrays above; up to then, and beyond an estimate that fell short, they grow by doubling.
  class Growth {
   public:
    explicit Growth(const char* start) : start_(start) {}
    template <class T>
    void operator()(Ragged<T>& r, const char* p, const char* end) {
      std::vector<T>& items = r.items();
      if (!items_done_ && items.size() >= 64) {
        items_done_ = true;
        reserve(items, items.size(), p, end);
      }
      if (!ends_done_ && r.groups() >= 64) {
        ends_done_ = true;
        reserve(r.ends(), r.groups(), p, end);
      }
    }

   private:
    template <class V>
    void reserve(V& v, std::size_t count, const char* p, const char* end) const {
      const std::size_t per = std::max<std::size_t>(static_cast<std::size_t>(p - start_) / count, 2);
      reserve_records(v, count + static_cast<std::size_t>(end - p) / per + 16);
    }
    const char* start_;
    bool items_done_ = false, ends_done_ = false;
  };

  // A list whose elements `element` appends to `r` one by one.
  template <class T, class F>
  bool series(Ragged<T>& r, F element) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    Growth grow(p_);
    do {
      if (!element(r)) return false;
      grow(r, p_, end_);
    } while (eat(','));
    return eat(']');
  }

  // A list of records appended to `items`.
  template <class T>
  bool list(std::vector<T>& items) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    do {
      if (!value(items.emplace_back())) return false;
    } while (eat(','));
    return eat(']');
  }

  // A list of records appended to `r` as its next group.
  template <class T>
  bool group(Ragged<T>& r) {
    if (!list(r.items())) return false;
    r.close();
    return true;
  }

  // A book as the bar's two groups of levels, bids then asks.
  bool book(Ragged<Level>& sides) {
    if (eat('[')) return group(sides) && eat(',') && group(sides) && eat(']');
    if (!eat('{')) return false;
    // Each side's levels are appended where its key comes; the last list of each side counts.
    std::vector<Level>& items = sides.items();
    const std::size_t start = items.size();
    std::size_t bids[2] = {0, 0}, asks[2] = {0, 0};
    bool has_bids = false, has_asks = false;
    if (!eat('}')) {
      do {
        std::string_view key;
        if (!plain_string(key) || !eat(':')) return false;
        const bool is_bids = key == "bids";
        if (!is_bids && key != "asks") return false;
        std::size_t* run = is_bids ? bids : asks;
        (is_bids ? has_bids : has_asks) = true;
        run[0] = items.size();
        if (!list(items)) return false;
        run[1] = items.size();
      } while (eat(','));
      if (!eat('}')) return false;
    }
    if (!has_bids || !has_asks) return false;
    if (bids[0] != start || asks[0] != bids[1] || asks[1] != items.size()) {
      // Keys reversed or repeated: the two lists are put in place, bids first.
      scratch_.assign(items.begin() + static_cast<std::ptrdiff_t>(bids[0]),
                      items.begin() + static_cast<std::ptrdiff_t>(bids[1]));
      scratch_.insert(scratch_.end(), items.begin() + static_cast<std::ptrdiff_t>(asks[0]),
                      items.begin() + static_cast<std::ptrdiff_t>(asks[1]));
      items.resize(start);
      items.insert(items.end(), scratch_.begin(), scratch_.end());
      bids[1] = start + (bids[1] - bids[0]);
    }
    sides.ends().push_back(bids[1]);
    sides.ends().push_back(items.size());
    return true;
  }

  // The fields of a record in array form, in their order, each but the first after a ','; stops
  // before the first that has none. `k` counts the fields read. False when a value is not read.
  template <class T, std::size_t... J>
  bool in_order(T& out, std::size_t& k, std::index_sequence<J...>) {
    bool more = true, ok = true;
    const auto step = [&](auto& member, bool first) {
      if (!more) return;
      if (!first && !eat(',')) {
        more = false;
      } else if (!value(member)) {
        more = ok = false;
      } else {
        ++k;
      }
    };
    (step(out.*(std::get<J>(Record<T>::fields).member), J == 0), ...);
    return ok;
  }

  template <class T, std::size_t... J>
  bool field(std::size_t j, T& out, std::index_sequence<J...>) {
    bool ok = false;
    ((j == J ? (ok = value(out.*(std::get<J>(Record<T>::fields).member)), 0) : 0), ...);
    return ok;
  }
  template <class T>
  bool field(std::size_t j, T& out) {
    return field(j, out, std::make_index_sequence<RecordReader<T>::N>{});
  }

  // The JSON number grammar, exactly; numbers the exact reader's parser refuses while JSON allows
  // them (a positive exponent above 308, an integer part of hundreds of digits) are not handled.
  bool number(Number& n) {
    skip_space();
    const char* q = p_;
    n.begin = q;
    if (q != end_ && *q == '-') {
      n.negative = true;
      ++q;
    }
    if (end_ - q >= 32 && short_number(q, n)) {
      p_ = n.end;
      return true;
    }
    if (q == end_) return false;
    std::uint64_t m = 0;
    int count = 0;  // digits seen
    int frac = 0;   // fraction digits in m (when all digits are)
    if (*q == '0') {
      ++q;
      count = 1;
    } else if (is_digit(*q)) {
      q = digits(q, end_, m, count);
    } else {
      return false;
    }
    if (q != end_ && *q == '.') {
      ++q;
      n.integral = false;
      if (q == end_ || !is_digit(*q)) return false;
      const int before = count;
      q = digits(q, end_, m, count);
      frac = count - before;
    }
    int exp = 0;
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      n.integral = false;
      bool negative_exp = false;
      if (q != end_ && (*q == '+' || *q == '-')) negative_exp = *q++ == '-';
      if (q == end_ || !is_digit(*q)) return false;
      for (; q != end_ && is_digit(*q); ++q)
        if (exp < 100000) exp = exp * 10 + (*q - '0');
      if (!negative_exp && exp > 308) return false;
      if (negative_exp) exp = -exp;
    }
    if (q - n.begin > 100) return false;
    n.end = q;
    n.digits = m;
    n.short_form = count <= 19;
    n.exp10 = exp - frac;
    p_ = q;
    return true;
  }

  // The common number, digits with an optional fraction and no exponent, at most 15 digits in all:
  // its extent from one load of 16 bytes, so that finding where the next value starts waits for one
  // load, not for one per group of digits; its digits converted eight at a time. Anything else
  // (an exponent, a leading zero, a longer number, a '.' without digits after it) answers false and
  // the full grammar reads it. q is past the sign and at least 32 bytes from the end of the text.
  static bool short_number(const char* q, Number& n) {
#if !defined(__SSE2__)
    return false;  // without SSE2 every number takes the full grammar
#else
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));  // digits become 0 to 9
    const unsigned non_digit =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d))) & 0xFFFFu;
    const auto dot = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    const int whole = std::countr_zero(non_digit | 0x10000u);  // digits before any '.'
    if (whole == 0 || whole == 16 || (whole > 1 && q[0] == '0')) return false;
    int frac = 0;
    if ((dot >> whole) & 1u) {
      const unsigned rest = non_digit >> (whole + 1);
      if (rest == 0) return false;  // the number may go on past the 16 bytes
      frac = std::countr_zero(rest);
      if (frac == 0) return false;
    }
    const char* end = q + whole + (frac > 0 ? 1 + frac : 0);
    if ((*end | 0x20) == 'e') return false;
    std::uint64_t m = digits_value(q, whole);
    if (frac > 0) m = m * kPow10IntWide[frac] + digits_value(q + whole + 1, frac);
    n.end = end;
    n.digits = m;
    n.exp10 = -frac;
    n.integral = frac == 0;
    n.short_form = true;
    return true;
#endif
  }

  // A record in array form whose fields are all numbers, written without white space: each field is
  // found and converted from one 16-byte load, which also finds the separator after it, so that no
  // byte is looked at twice. Anything unexpected (white space, a long number, a row near the end of
  // the text) answers false with nothing consumed, and the record takes the general path. p_ is at
  // the '['.
  template <class T>
  bool row(T& out) {
#if !defined(__SSE2__)
    return false;
#else
    constexpr std::size_t N = RecordReader<T>::N;
    // Room for the 16-byte loads of every field (the longest a row read here can be).
    if (end_ - p_ < static_cast<std::ptrdiff_t>(17 * N + 32)) return false;
    // The fields go straight into `out`. A row given up after some of them leaves them as the
    // general path then reads them again, in the same order from the same text (or it refuses).
    RowCursor c{p_ + 1};
    if (!row_fields(out, c, std::make_index_sequence<N>{}) || !c.closed) return false;
    for (std::size_t j = c.fields; j < N; ++j)
      if (RecordReader<T>::kRequired[j]) return false;
    p_ = c.at;
    return true;
#endif
  }

#if defined(__SSE2__)
  // Where a row is read up to.
  struct RowCursor {
    const char* at;  // the next field, or past the ']' once closed
    std::size_t fields = 0;
    bool closed = false;
  };

  // The fields of a row in order; stops after the one that ends at the ']'. False when a field does
  // not convert.
  template <class T, std::size_t... J>
  [[gnu::always_inline]] static bool row_fields(T& rec, RowCursor& c, std::index_sequence<J...>) {
    bool ok = true;
    ((ok = ok && (c.closed || row_number(c, rec.*(std::get<J>(Record<T>::fields).member)))), ...);
    return ok;
  }

  // The number at c.at and the ',' or ']' after it: the JSON grammar
  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]{1,3})? in at most 15 bytes, converted as the full
  // grammar converts it; anything else answers false. c.at + 32 is inside the text.
  template <class V>
  [[gnu::always_inline]] static bool row_number(RowCursor& c, V& out) {
    const char* const a = c.at;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const auto non_digit =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d))) & 0xFFFFu;
    const auto dots = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    const auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(']'))));
    const auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
    const auto length = static_cast<unsigned>(std::countr_zero(closes | commas | 0x10000u));
    if (length - 1 >= 15) return false;  // nothing before the separator, or none in the 16 bytes
    const unsigned all = (1u << length) - 1;
    Number n;
    n.negative = *a == '-';
    const unsigned first = n.negative ? 1u : 0u;  // the first digit
    unsigned mantissa = length;                   // the bytes before any exponent
    unsigned rest = non_digit & all & ~((1u << first) - 1);
    if ((rest & (rest - 1)) != 0) {
      // More than a '.': an exponent, or a text the general path reads (or refuses).
      const unsigned e = static_cast<unsigned>(_mm_movemask_epi8(
                             _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')))) & all;
      if (e == 0 || (e & (e - 1)) != 0) return false;
      mantissa = static_cast<unsigned>(std::countr_zero(e));
      unsigned q = mantissa + 1;
      const bool negative_exp = a[q] == '-';
      q += (a[q] == '-' || a[q] == '+') ? 1u : 0u;
      const int count = static_cast<int>(length) - static_cast<int>(q);
      if (count < 1 || count > 3 || (non_digit & all & ~((1u << q) - 1)) != 0) return false;
      int exp = 0;
      for (unsigned i = q; i < length; ++i) exp = exp * 10 + (a[i] - '0');
      if (!negative_exp && exp > 308) return false;
      n.exp10 = negative_exp ? -exp : exp;
      n.integral = false;
      rest &= (1u << mantissa) - 1;
      if ((rest & (rest - 1)) != 0) return false;
    }
    if ((rest & ~dots) != 0) return false;  // a sign or a letter out of place
    const unsigned dot = rest != 0 ? static_cast<unsigned>(std::countr_zero(rest)) : mantissa;
    if (dot == first || (rest != 0 && dot + 1 == mantissa)) return false;  // no digit before or after the '.'
    if (a[first] == '0' && dot > first + 1) return false;                   // a leading zero
    const int whole = static_cast<int>(dot - first);
    const int frac = rest != 0 ? static_cast<int>(mantissa - dot - 1) : 0;
    std::uint64_t m = digits_value(a + first, whole);
    if (frac > 0) m = m * kPow10IntWide[frac] + digits_value(a + dot + 1, frac);
    n.begin = a;
    n.end = a + length;
    n.digits = m;
    n.exp10 -= frac;
    n.integral = n.integral && rest == 0;
    n.short_form = true;
    if (!convert(n, out)) return false;
    ++c.fields;
    c.closed = a[length] == ']';
    c.at = a + length + 1;
    return true;
  }
#endif

  const char* p_;
  const char* end_;
  std::vector<Level> scratch_;  // a book whose sides came out of order
};

}  // namespace

FastRead fast_read_run_command(std::string_view text, RunData& out) try {
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return FastRead::NotHandled;
  Scanner s(text.data(), text.data() + text.size());
  bool run = false, data = false;
  if (!s.eat('{')) return FastRead::NotHandled;
  if (!s.eat('}')) {
    do {
      std::string_view key;
      if (!s.plain_string(key) || !s.eat(':')) return FastRead::NotHandled;
      if (key == "cmd") {
        std::string_view name;
        if (!s.plain_string(name)) return FastRead::NotHandled;
        run = name == "run";
      } else if (key == "data") {
        out = RunData{};
        if (!s.value(out)) return FastRead::NotHandled;
        data = true;
      } else {
        return FastRead::NotHandled;
      }
    } while (s.eat(','));
    if (!s.eat('}')) return FastRead::NotHandled;
  }
  if (!s.at_end() || !run || !data) return FastRead::NotHandled;
  return FastRead::Handled;
} catch (const std::exception&) {
  // Out of memory here (the reservations above ask for more than the records need) leaves the
  // answer to the exact reader.
  out = RunData{};
  return FastRead::NotHandled;
}

}  // namespace impact::json
