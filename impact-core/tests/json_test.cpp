#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "impact/data/run_data.hpp"
#include "impact/json/document.hpp"
#include "impact/json/read.hpp"
#include "impact/json/write.hpp"
#include "tarvel/format.hpp"

using namespace impact;
using namespace impact::json;

namespace {

std::string parse_error(std::string_view text) {
  Document d;
  return d.parse(text) ? std::string("<ok>") : d.error();
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonParse, SyntaxErrorsCarryTheirPlace) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  {}", "trailing characters at line 3 column 3"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {"[01]", "expected `,` or `]` at line 1 column 3"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[-1e400]", "number out of range at line 1 column 7"},
      {"\"\\udc00\"", "lone surrogate in hex escape at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nux", "expected value at line 1 column 3"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {std::string("\"a\0b\""), "<ok>"},  // a NUL outside the string literal view: only "a" is read... see below
  };
  for (const auto& c : cases) {
    if (c.error == "<ok>") continue;
    EXPECT_EQ(parse_error(c.text), c.error) << c.text;
  }
  EXPECT_NE(parse_error(std::string("\"a\0b\"", 5)), "<ok>");
  EXPECT_NE(parse_error("\"\\ud800\""), "<ok>");
  EXPECT_NE(parse_error("\"\xff\""), "<ok>");
}

TEST(JsonParse, NestingIsLimitedWithoutRecursion) {
  EXPECT_EQ(parse_error(nested(127)), "<ok>");
  EXPECT_EQ(parse_error(nested(128)), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(parse_error(nested(100000)), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(parse_error(std::string(100000, '{')), "key must be a string at line 1 column 2");
  std::string objs;
  for (int k = 0; k < 100000; ++k) objs += "{\"a\":";
  EXPECT_EQ(parse_error(objs), "recursion limit exceeded at line 1 column 636");
}

TEST(JsonParse, NumbersKeepTheirKind) {
  struct Case {
    const char* text;
    Kind kind;
    double value;
  } cases[] = {
      {"0", Kind::UInt, 0},
      {"-0", Kind::Float, -0.0},
      {"18446744073709551615", Kind::UInt, 18446744073709551615.0},
      {"18446744073709551616", Kind::Float, 18446744073709551616.0},
      {"-9223372036854775808", Kind::Int, -9223372036854775808.0},
      {"-9223372036854775809", Kind::Float, -9223372036854775809.0},
      {"1e3", Kind::Float, 1000},
      {"1.5", Kind::Float, 1.5},
      {"5e-324", Kind::Float, 5e-324},
      {"1e-400", Kind::Float, 0.0},
      {"-1e-400", Kind::Float, -0.0},
      {"0.000000000000000000000000000001e-400", Kind::Float, 0.0},
  };
  for (const auto& c : cases) {
    Document d;
    ASSERT_TRUE(d.parse(c.text)) << c.text;
    EXPECT_EQ(d[0].kind, c.kind) << c.text;
    double got = d[0].kind == Kind::UInt ? static_cast<double>(d[0].u)
                 : d[0].kind == Kind::Int ? static_cast<double>(d[0].i)
                                          : d[0].f;
    EXPECT_EQ(got, c.value) << c.text;
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.text;
  }
  std::string huge(100000, '9');
  EXPECT_EQ(parse_error(huge), "number out of range at line 1 column 100000");
}

TEST(JsonParse, FloatsAreCorrectlyRounded) {
  std::mt19937_64 rng(7);
  for (int k = 0; k < 20000; ++k) {
    std::string t = std::to_string(rng() % 100000000000000000ULL) + "." + std::to_string(rng() % 1000000000000ULL) +
                    "e" + std::to_string(static_cast<int>(rng() % 580) - 300);
    Document d;
    ASSERT_TRUE(d.parse(t)) << t;
    EXPECT_EQ(d[0].f, std::strtod(t.c_str(), nullptr)) << t;
  }
}

TEST(JsonParse, RepeatedKeysAreAllKeptAndTheLastIsFound) {
  Document d;
  ASSERT_TRUE(d.parse(R"({"a":1,"b":[1,{"c":2}],"a":3})"));
  EXPECT_EQ(d[find_last(d, 0, "a")].u, 3u);
  EXPECT_EQ(find_last(d, 0, "z"), 0u);
}

TEST(JsonWrite, StringEscapes) {
  std::string out;
  write_string(out, std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f\xc3\xa9", 15));
  EXPECT_EQ(out, std::string("\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xc3\xa9\"", 34));
}

TEST(JsonFormat, PlainNumbers) {
  EXPECT_EQ(tarvel::format_number(2.5), "2.5");
  EXPECT_EQ(tarvel::format_number(-3), "-3");
  EXPECT_EQ(tarvel::format_number(0), "0");
  EXPECT_EQ(tarvel::format_number(1e20), "100000000000000000000");
  EXPECT_EQ(tarvel::format_number(1.5e-7), "0.00000015");
  EXPECT_EQ(tarvel::format_number(0.1), "0.1");
  EXPECT_EQ(tarvel::format_number(123.456), "123.456");
  EXPECT_EQ(tarvel::format_number(std::nan("")), "NaN");
  EXPECT_EQ(tarvel::format_number(-INFINITY), "-inf");
}

// ---- records ----------------------------------------------------------------------------------

namespace {

template <class T>
std::string text_error(std::string_view text) {
  const auto read = read_text<T>(text);
  return read ? "<ok>" : read.error().message;
}

template <class T>
std::string value_error(std::string_view text, T* out = nullptr) {
  Document d;
  if (!d.parse(text)) return "syntax: " + d.error();
  auto read = read_value<T>(d, 0);
  if (!read) return read.error().message;
  if (out) *out = std::move(*read);
  return "<ok>";
}

}  // namespace

TEST(RecordRead, CandleMessages) {
  struct Case {
    const char* text;
    const char* value_error;  // read from a generic value
    const char* text_error;   // read from text
  } cases[] = {
      {R"({"time":1,"open":1,"high":2,"low":0.5,"close":1})", "<ok>", "<ok>"},
      {R"([60000, 10, 11, 9, 10.5])", "<ok>", "<ok>"},
      {R"({"time":1,"open":1,"high":2,"low":0.5})", "missing field `close`",
       "missing field `close` at line 1 column 38"},
      {R"({"time":1.5,"open":1,"high":2,"low":0.5,"close":1})", "invalid type: floating point `1.5`, expected i64",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 11"},
      {R"({"time":1e3,"open":1,"high":2,"low":0.5,"close":1})", "invalid type: floating point `1000.0`, expected i64",
       "invalid type: floating point `1000.0`, expected i64 at line 1 column 11"},
      {R"({"time":9223372036854775808,"open":1,"high":2,"low":0.5,"close":1})",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27"},
      {R"({"time":-0,"open":1,"high":2,"low":0.5,"close":1})", "invalid type: floating point `-0.0`, expected i64",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 10"},
      {R"({"time":1,"open":"1","high":2,"low":0.5,"close":1})", "invalid type: string \"1\", expected f64",
       "invalid type: string \"1\", expected f64 at line 1 column 20"},
      {R"({"time":1,"open":null,"high":2,"low":0.5,"close":1})", "invalid type: null, expected f64",
       "invalid type: null, expected f64 at line 1 column 21"},
      {R"([60000, 10, 11, 9, 10.5, 1, 2])", "invalid length 7, expected fewer elements in array",
       "invalid length 7, expected fewer elements in array at line 1 column 30"},
      {R"([60000, 10])", "invalid length 2, expected struct Candle with 6 elements",
       "invalid length 2, expected struct Candle with 6 elements at line 1 column 11"},
      {"5", "invalid type: integer `5`, expected struct Candle",
       "invalid type: integer `5`, expected struct Candle at line 1 column 1"},
      {R"({"time":1,"time":2,"open":1,"high":2,"low":0.5,"close":1})", "<ok>",
       "duplicate field `time` at line 1 column 16"},
      {R"({"time":1,"open":1,"high":2,"low":0.5,"close":1,"comment":[{"x":null}]})", "<ok>", "<ok>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_error<tarvel::Candle>(c.text), c.value_error) << c.text;
    EXPECT_EQ(text_error<tarvel::Candle>(c.text), c.text_error) << c.text;
  }
}

TEST(RecordRead, ValuesAndDefaults) {
  tarvel::Candle c;
  ASSERT_EQ(value_error(R"({"time":60000,"open":10,"high":11,"low":9,"close":10.5,"time":70000})", &c), "<ok>");
  EXPECT_EQ(c.time, 70000);
  EXPECT_EQ(c.open, 10.0);
  EXPECT_EQ(c.volume, 0.0);

  tarvel::TradePrint t;
  ASSERT_EQ(value_error(R"({"price":10,"size":1,"side":"sell"})", &t), "<ok>");
  EXPECT_EQ(t.side, tarvel::TradeSide::Sell);
  EXPECT_EQ(t.timestamp, 0);
  ASSERT_EQ(value_error(R"({"price":10,"size":1,"side":{"buy":null},"timestamp":-5})", &t), "<ok>");
  EXPECT_EQ(t.side, tarvel::TradeSide::Buy);
  EXPECT_EQ(t.timestamp, -5);

  RunData d;
  ASSERT_EQ(value_error(R"({"candles":[],"books":null,"trades":[[],[{"price":10,"size":1,"side":"sell"}]]})", &d),
            "<ok>");
  EXPECT_EQ(d.capital, 100000.0);
  EXPECT_FALSE(d.books.has_value());
  ASSERT_TRUE(d.trades.has_value());
  ASSERT_EQ(d.trades->size(), 2u);
  EXPECT_TRUE((*d.trades)[0].empty());
  EXPECT_EQ((*d.trades)[1].size(), 1u);
}

TEST(RecordRead, RunDataMessages) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({})", "missing field `candles`"},
      {R"({"candles":null})", "invalid type: null, expected a sequence"},
      {R"({"candles":[],"capital":null})", "invalid type: null, expected f64"},
      {R"({"candles":[],"books":[null]})", "invalid type: null, expected struct OrderBook"},
      {R"({"candles":[],"books":[{"bids":[]}]})", "missing field `asks`"},
      {R"({"candles":[],"books":[{"bids":[[1]],"asks":[]}]})",
       "invalid length 1, expected struct Level with 2 elements"},
      {R"({"candles":[],"trades":[[{"price":1,"size":1,"side":"Buy"}]]})",
       "unknown variant `Buy`, expected `buy` or `sell`"},
      {R"({"candles":[],"trades":[[{"price":1,"size":1,"side":5}]]})",
       "invalid type: integer `5`, expected string or map"},
      {R"({"candles":[],"trades":[[{"price":1,"size":1,"side":{"buy":1}}]]})",
       "invalid type: integer `1`, expected unit variant"},
      {R"({"candles":[],"trades":[null]})", "invalid type: null, expected a sequence"},
      {R"({"candles":[],"derivs":[{"funding_rate":0}]})", "missing field `mark_price`"},
      {R"({"candles":[],"derivs":[[0,1,1,1,0,0,0,0,0,0,0]]})", "<ok>"},
      {R"({"candles":[],"derivs":[[0,1,1,1,0,0,0,0,0,0]]})",
       "invalid length 10, expected struct DerivativesTick with 12 elements"},
      {R"([[], 5, null, null, null, null, 1])", "invalid length 7, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct RunData"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<RunData>(c.text), c.error) << c.text;
}
