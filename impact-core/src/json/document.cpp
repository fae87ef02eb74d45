#include "impact/json/document.hpp"

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace impact::json {

namespace {

constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                            rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag |
                            rapidjson::kParseValidateEncodingFlag;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Escaped surrogates are decoded by the parser without complaint when they stand alone; such
// text is not UTF-8, so it is refused.
bool has_lone_surrogate(const char* s, std::size_t n) {
  const char* end = s + n;
  while (s < end) {
    const void* hit = std::memchr(s, 0xED, static_cast<std::size_t>(end - s));
    if (!hit) return false;
    const char* p = static_cast<const char*>(hit);
    if (p + 1 < end && (static_cast<unsigned char>(p[1]) & 0xE0) == 0xA0) return true;
    s = p + 1;
  }
  return false;
}

// The in-place stream, used by reference so that the handler can ask where reading is.
struct TrackedStream : rapidjson::InsituStringStream {
  using rapidjson::InsituStringStream::InsituStringStream;
};

}  // namespace
}  // namespace impact::json

namespace rapidjson {
template <>
struct StreamTraits<impact::json::TrackedStream> {
  enum { copyOptimization = 0 };
};
}  // namespace rapidjson

namespace impact::json {

struct TapeBuilder {
  Document& doc;
  TrackedStream& is;
  bool positions;
  std::vector<std::uint32_t> open;  // indices of the arrays/objects being read
  std::string own_error;            // set when this handler stops the parse
  std::uint32_t own_error_pos = 0;

  using Ch = char;

  std::uint32_t here() const { return static_cast<std::uint32_t>(is.Tell()); }

  Document::Slot& push(Kind k) {
    doc.kinds_.push_back(k);
    if (positions) doc.ends_.push_back(here());
    Document::Slot& n = doc.slots_.emplace_back();
    n.next = static_cast<std::uint32_t>(doc.slots_.size());
    return n;
  }
  bool stop(const char* msg) {
    own_error = msg;
    own_error_pos = here();
    return false;
  }

  bool Null() { push(Kind::Null); return true; }
  bool Bool(bool b) { push(b ? Kind::True : Kind::False); return true; }
  bool Int(int) { return false; }  // never called: numbers arrive raw
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }

  bool RawNumber(const char*, rapidjson::SizeType length, bool) {
    // The number's characters are untouched in the source at [end - length, end).
    const std::uint32_t end = here();
    const char* s = doc.text_.data() + (end - length);
    const char* e = s + length;
    bool integral = true;
    for (const char* p = s; p < e; ++p)
      if (*p == '.' || *p == 'e' || *p == 'E') { integral = false; break; }
    Document::Slot& n = push(Kind::Float);
    Kind& kind = doc.kinds_.back();
    if (integral) {
      const bool neg = *s == '-';
      std::uint64_t mag = 0;
      bool overflow = false;
      for (const char* p = s + neg; p < e; ++p) {
        const std::uint64_t d = static_cast<std::uint64_t>(*p - '0');
        if (mag > (std::numeric_limits<std::uint64_t>::max() - d) / 10) { overflow = true; break; }
        mag = mag * 10 + d;
      }
      if (!overflow) {
        if (!neg) {
          kind = Kind::UInt;
          n.u = mag;
          return true;
        }
        // "-0" and integers below the signed range read as floats.
        if (mag != 0 && mag <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
          kind = Kind::Int;
          n.i = static_cast<std::int64_t>(0 - mag);
          return true;
        }
      }
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(s, e, v);
    if (ec == std::errc::result_out_of_range) {
      // Tell overflow from underflow by the decimal magnitude of the text.
      const char* p = s + (*s == '-');
      long mag10 = 0;
      bool seen_nonzero = false;
      bool after_point = false;
      for (; p < e && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') { after_point = true; continue; }
        if (!seen_nonzero) {
          if (*p != '0') { seen_nonzero = true; if (!after_point) ++mag10; }
          else if (after_point) --mag10;
        } else if (!after_point) {
          ++mag10;
        }
      }
      long exp10 = 0;
      if (p < e) {
        ++p;
        bool eneg = false;
        if (*p == '+' || *p == '-') eneg = *p++ == '-';
        for (; p < e; ++p) exp10 = exp10 < 100000000 ? exp10 * 10 + (*p - '0') : exp10;
        if (eneg) exp10 = -exp10;
      }
      if (mag10 + exp10 > 0) return stop("number out of range");
      v = *s == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != e || !std::isfinite(v)) {
      return stop("number out of range");
    }
    n.f = v;
    return true;
  }

  bool String(const char* str, rapidjson::SizeType length, bool) {
    // Validated raw UTF-8 holds no surrogates; only an escape can decode to one, and a string with
    // escapes is shorter than its source (the closing quote was just read).
    const std::size_t source = here() - 1 - static_cast<std::size_t>(str - doc.buffer_.data());
    if (source != length && has_lone_surrogate(str, length)) return stop("lone surrogate in hex escape");
    Document::Slot& n = push(Kind::String);
    n.s = str;
    n.len = length;
    return true;
  }
  bool Key(const char* str, rapidjson::SizeType length, bool copy) { return String(str, length, copy); }

  // Brackets reach the handler before they are consumed.
  bool start(Kind k) {
    if (open.size() >= kMaxDepth) {
      stop("recursion limit exceeded");
      ++own_error_pos;
      return false;
    }
    push(k);
    open.push_back(static_cast<std::uint32_t>(doc.slots_.size() - 1));
    return true;
  }
  bool finish(rapidjson::SizeType count) {
    const std::uint32_t at = open.back();
    open.pop_back();
    Document::Slot& n = doc.slots_[at];
    n.len = count;
    if (positions) doc.ends_[at] = here() + 1;
    n.next = static_cast<std::uint32_t>(doc.slots_.size());
    return true;
  }
  bool StartObject() { return start(Kind::Object); }
  bool EndObject(rapidjson::SizeType count) { return finish(count); }
  bool StartArray() { return start(Kind::Array); }
  bool EndArray(rapidjson::SizeType count) { return finish(count); }
};

std::string Document::position_suffix(std::uint32_t pos) const {
  std::size_t line = 1, line_start = 0;
  const std::size_t limit = std::min<std::size_t>(pos, text_.size());
  for (std::size_t i = 0; i < limit; ++i)
    if (text_[i] == '\n') { ++line; line_start = i + 1; }
  return " at line " + std::to_string(line) + " column " + std::to_string(pos - line_start);
}

bool Document::parse(std::string_view text, bool positions) {
  text_ = text;
  clear_tape();
  error_.clear();
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    error_ = "input too large (4 GiB or more)";
    return false;
  }
  // The copy ends in four NULs: the parser's UTF-8 check takes all the continuation bytes a lead byte
  // announces, even past the end of a text cut inside a character, and must find them inside the
  // buffer (where a NUL fails the check).
  buffer_.reserve(text.size() + 4);
  buffer_.assign(text.data(), text.size());
  buffer_.append(4, '\0');
  // Typical market data needs one node per 7 to 8 bytes; reserving address space is cheap (pages are
  // only claimed when written) and spares the copy of a regrowth.
  const std::size_t expected = text.size() / 6 + 16;
  slots_.reserve(expected);
  kinds_.reserve(expected);
  if (positions) ends_.reserve(expected);
  TrackedStream is(buffer_.data());
  TapeBuilder tb{*this, is, positions, {}, {}, 0};
  tb.open.reserve(kMaxDepth);
  rapidjson::Reader reader;
  const rapidjson::ParseResult r = reader.Parse<kFlags>(is, tb);
  if (r.IsError()) {
    std::string msg;
    std::uint32_t pos = static_cast<std::uint32_t>(r.Offset());
    const bool at_end = r.Offset() >= text.size();
    switch (r.Code()) {
      case rapidjson::kParseErrorTermination:
        msg = tb.own_error;
        pos = tb.own_error_pos;
        break;
      case rapidjson::kParseErrorDocumentEmpty:
      case rapidjson::kParseErrorValueInvalid:
        msg = at_end ? "EOF while parsing a value" : "expected value";
        break;
      case rapidjson::kParseErrorObjectMissName:
        msg = at_end ? "EOF while parsing an object" : "key must be a string";
        break;
      case rapidjson::kParseErrorObjectMissColon:
        msg = at_end ? "EOF while parsing an object" : "expected `:`";
        break;
      case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        msg = at_end ? "EOF while parsing an object" : "expected `,` or `}`";
        break;
      case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        msg = at_end ? "EOF while parsing a list" : "expected `,` or `]`";
        break;
      case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      case rapidjson::kParseErrorStringEscapeInvalid:
        msg = "invalid escape";
        break;
      case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        msg = "lone surrogate in hex escape";
        break;
      case rapidjson::kParseErrorStringMissQuotationMark:
        msg = at_end ? "EOF while parsing a string" : "control character (\\u0000-\\u001F) found while parsing a string";
        break;
      case rapidjson::kParseErrorStringInvalidEncoding:
        msg = "invalid unicode code point";
        break;
      case rapidjson::kParseErrorNumberTooBig:
        // Reported at the number's start; the place is its end.
        msg = "number out of range";
        while (pos < text.size() && std::strchr("0123456789+-.eE", text[pos]) && text[pos] != 0) ++pos;
        error_ = msg + position_suffix(pos);
        clear_tape();
        return false;
      case rapidjson::kParseErrorNumberMissFraction:
      case rapidjson::kParseErrorNumberMissExponent:
        msg = at_end ? "EOF while parsing a value" : "invalid number";
        break;
      default:
        msg = "invalid JSON";
        break;
    }
    // A place inside the text names the offending character (1-based column); the end of the
    // text names how far reading got.
    if (r.Code() != rapidjson::kParseErrorTermination && !at_end) ++pos;
    error_ = msg + position_suffix(pos);
    clear_tape();
    return false;
  }
  // A NUL byte ends the parser's view of the text, so the tail is checked here.
  for (std::size_t i = is.Tell(); i < text.size(); ++i) {
    if (!is_json_space(text[i])) {
      error_ = "trailing characters" + position_suffix(static_cast<std::uint32_t>(i + 1));
      clear_tape();
      return false;
    }
  }
  return true;
}

std::uint32_t find_last(const Document& d, std::uint32_t obj, std::string_view key) {
  std::uint32_t found = 0;
  for (PairCursor c = pairs(d, obj); !c.done(); c.advance())
    if (c.name() == key) found = c.value();
  return found;
}

}  // namespace impact::json
