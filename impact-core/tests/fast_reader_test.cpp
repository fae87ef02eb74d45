// The direct run-command reader against the exact one: over the JSON parsing test suite, the fuzz
// seeds and mutations of run data, it may leave a text to the exact reader, but whenever it reads
// one, the exact reader reads the same text to the same records, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "impact/json/fast_run_check.hpp"
#include "suite_files.hpp"

namespace fs = std::filesystem;
using impact::RunData;
using impact::json::FastRead;
using impact::json::check::Agreement;
using impact::json::check::compare;

namespace {

using suite_files::kRoot;
using suite_files::read_bytes;
using suite_files::suite_dir;

// Every record kind, in both forms, with white space of every kind.
const std::string kData =
    R"({"capital":2500.5,"candles":[[60000,10,11,9,10.5],{"time":120000,"open":10.5,"high":12.25,"low":10,)"
    R"("close":11,"volume":1e3},[180000,11,11.5,10.75,11.25,0]],)"
    "\n\t\r "
    R"("books":[{"bids":[[10.4,1],{"price":10.3,"size":2.5}],"asks":[[10.6,1]]},[[],[[11.1,0.5]]],)"
    R"({"asks":[],"bids":[]}],"reference":[[60000,1,1,1,1,1],[120000,2,2,2,2],[180000,3,3,3,3]],)"
    R"("derivs":[[0.0001,10,10,10.1,5e6,1,2,3,4,5,6],{"funding_rate":-0.0002,"mark_price":11,"index_price":11,)"
    R"("futures_price":11,"open_interest":5,"long_size":1,"short_size":1,"taker_buy_volume":1,)"
    R"("taker_sell_volume":1,"long_liquidation":0,"short_liquidation":0,"timestamp":-5},)"
    R"([0,1,1,1,1,1,1,1,1,1,1,7]],)"
    R"("trades":[[],[{"price":10,"size":1,"side":"sell"},[10.5,2,"buy",120001]],[[11,3,"sell"]]]})";

std::string command(const std::string& data) { return R"({"cmd":"run","data":)" + data + "}"; }

std::string base() { return command(kData); }

int handled_count = 0;  // texts the direct reader read, so that the mutations are seen to reach it

void expect_agree(const std::string& text, const std::string& where) {
  const Agreement a = compare(text);
  handled_count += a == Agreement::Handled;
  EXPECT_NE(a, Agreement::FastAcceptsRefused) << where << "\n" << text;
  EXPECT_NE(a, Agreement::RecordsDiffer) << where << "\n" << text;
}

}  // namespace

TEST(FastReader, ReadsEveryRecordKindAsTheExactReader) {
  EXPECT_EQ(compare(base()), Agreement::Handled);
  EXPECT_EQ(compare(command(R"({"candles":[]})")), Agreement::Handled);
  EXPECT_EQ(compare(command(R"({"candles":[],"books":null,"trades":null,"derivs":null,"reference":null})")),
            Agreement::Handled);
  // Array form of the whole data, key orders, the command name after the data.
  EXPECT_EQ(compare(command(R"([[[1,2,3,1,2]],7,null,null,null,[[]]])")), Agreement::Handled);
  EXPECT_EQ(compare(R"({"data":{"candles":[{"close":1,"low":1,"high":1,"open":1,"time":1}]},"cmd":"run"})"),
            Agreement::Handled);
  // A key given twice keeps its last value, at every level.
  EXPECT_EQ(compare(R"({"cmd":"run","data":{"candles":[[1,1,1,1,1]],"candles":[{"time":2,"open":1,"open":3,)"
                    R"("high":1,"low":1,"close":1}],"capital":5,"capital":6},"cmd":"run"})"),
            Agreement::Handled);
  RunData d;
  ASSERT_EQ(impact::json::fast_read_run_command(
                R"({"cmd":"run","data":{"candles":[[1,1,1,1,1]],"candles":[{"time":2,"open":1,"open":3,)"
                R"("high":1,"low":1,"close":1}],"capital":5,"capital":6}})",
                d),
            FastRead::Handled);
  ASSERT_EQ(d.candles.size(), 1u);
  EXPECT_EQ(d.candles[0].time, 2);
  EXPECT_EQ(d.candles[0].open, 3.0);
  EXPECT_EQ(d.capital, 6.0);
}

TEST(FastReader, LeavesOtherCommandsAndDoubtfulTextsToTheExactReader) {
  for (const std::string& text :
       {std::string(R"({"cmd":"version"})"), std::string(R"({"cmd":"run"})"), std::string(R"({"cmd":"r\u0075n","data":{"candles":[]}})"),
        std::string(R"({"cmd":"run","data":{"candles":[]},"extra":1})"), command(R"({"candles":[],"x":1})"),
        command(R"({"candles":[[1,1,1,1]]})"), command(R"({"candles":[[1,1,1,1,1,1,1]]})"),
        command(R"({"candles":[{"time":1,"open":1,"high":1,"low":1}]})"), command(R"({"candles":[null]})"), command(R"({"candles":[],"reference":[null]})"),
        command(R"({"candles":null})"), command(R"({"candles":[],"capital":null})"),
        command(R"({"candles":[],"trades":[[[1,1,"Buy"]]]})"), command(R"({"candles":[],"trades":[[[1,1,"buyer",2]]]})"),
        command(R"({"candles":[],"trades":[[[1,1,"sel",2]]]})"), command(R"({"candles":[],"trades":[[[1,1,"sell\u0000"]]]})"),
        command(R"({"candles":[],"trades":[[[1,1,{"buy":null}]]]})"),
        command(R"({"candles":[]})") + "x", command(R"({"candles":[]})") + std::string(1, '\0'),
        "\xEF\xBB\xBF" + command(R"({"candles":[]})")}) {
    RunData d;
    EXPECT_EQ(impact::json::fast_read_run_command(text, d), FastRead::NotHandled) << text;
    expect_agree(text, "doubtful");
  }
}

// Numbers at the edges, in a price field and in the time field.
TEST(FastReader, NumbersAtTheEdges) {
  const std::vector<std::string> numbers = {
      "0", "-0", "0.0", "-0.0", "1", "-1", "1.0", "1.5", "1e308", "1.7976931348623157e308", "1.8e308", "1e309",
      "1e-320", "4.9e-324", "2e-324", "1e-400", "-1e-400", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
      "9007199254740993", "9007199254740992", "9007199254740993.0", "0.1", "0.30000000000000004",
      "123456789012345678901234567890", "0.000000000000000000000000001", "1E5", "1e+5", "1e-5", "1E-0",
      "0e999", "0e308", "0.1e309", "10e307", "1e22", "1e23", "12345678.9e-30", "2.2250738585072011e-308",
      "2.2250738585072014e-308", "01", "1.", ".5", "+1", "1e", "1e+", "-", "--1", "0x10", "Infinity", "NaN",
      "1_0", "100.12345678", "99999999999999999999e-20", "1.00000000000000000000000001",
      // Where a number's digits, its '.' or what follows it fall in a window of 16 bytes.
      "123456789012345", "1234567890123456", "12345678901234567", "-123456789012345", "99999999.9999999",
      "9999999.9999999", "1.2345678901234", "1.23456789012345", "0.00000000000001", "12345678.12345678",
      "1.0e+0000", "1.5E3", "1.5e-3", "1e0", "100.e5", "00.5", "-00", "-01.5", "0.", "-.5", "1.5.5", "12345678.",
      "9007199254740991", "900719925474099.3", "90071992547409.93", "4503599627370497.5", "2251799813685248.25",
      "1.7976931348623157", "0.1234567890123456789"};
  int handled = 0;
  for (const std::string& n : numbers) {
    for (const std::string& data : {R"({"candles":[[1,)" + n + ",1,1,1," + n + "]]}",
                                   R"({"candles":[[)" + n + ",1,1,1,1]]}", R"({"candles":[],"capital":)" + n + "}",
                                   R"({"candles":[],"trades":[[[1,1,"buy",)" + n + "]]]}"}) {
      // Near the end of the text and far from it (numbers 32 bytes or more before the end are read
      // from one 16-byte load); followed by its comma or by white space.
      for (const std::string& text : {command(data), command(data) + std::string(48, ' '),
                                      command(data.substr(0, data.find(n) + n.size()) + " \n" +
                                              data.substr(data.find(n) + n.size())) + std::string(48, '\n')}) {
        expect_agree(text, "number " + n);
        handled += compare(text) == Agreement::Handled;
      }
    }
  }
  EXPECT_GT(handled, 3 * 60);  // most edge numbers are read directly, not passed on
  RunData d;
  ASSERT_EQ(impact::json::fast_read_run_command(command(R"({"candles":[[-9223372036854775808,-0,1e-320,1e308,9007199254740993,2]]})"), d),
            FastRead::Handled);
  EXPECT_EQ(d.candles[0].time, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(std::signbit(d.candles[0].open));
  EXPECT_EQ(d.candles[0].high, 1e-320);
  EXPECT_EQ(d.candles[0].low, 1e308);
  EXPECT_EQ(d.candles[0].close, 9007199254740992.0);
  // The same numbers far from the end of the text, and a fraction of 14 digits.
  ASSERT_EQ(impact::json::fast_read_run_command(
                command(R"({"candles":[[123456789012345,-0.0,1.2345678901234,99999999.9999999,0.00000000000001,2]]})") +
                    std::string(40, ' '),
                d),
            FastRead::Handled);
  EXPECT_EQ(d.candles[0].time, 123456789012345);
  EXPECT_TRUE(std::signbit(d.candles[0].open));
  EXPECT_EQ(d.candles[0].high, 1.2345678901234);
  EXPECT_EQ(d.candles[0].low, 99999999.9999999);
  EXPECT_EQ(d.candles[0].close, 1e-14);
}

// Each byte dropped, doubled and cut at, and random splices and insertions of the text's own pieces.
void expect_mutations_agree(const std::string& text, unsigned seed) {
  for (std::size_t k = 0; k <= text.size(); ++k) {
    expect_agree(text.substr(0, k), "cut at " + std::to_string(k));
    expect_agree(text.substr(0, k) + text.substr(std::min(text.size(), k + 1)), "byte dropped at " + std::to_string(k));
    std::string dup = text;
    dup.insert(k, 1, k < text.size() ? text[k] : ' ');
    expect_agree(dup, "byte doubled at " + std::to_string(k));
  }
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> at(0, text.size());
  for (int n = 0; n < 4000; ++n) {
    const std::size_t a = at(rng), b = at(rng);
    expect_agree(text.substr(0, a) + text.substr(b), "spliced " + std::to_string(a) + " " + std::to_string(b));
    const std::size_t c = at(rng);
    std::string s = text;
    s.insert(c, text.substr(std::min(a, b), std::max(a, b) - std::min(a, b)));
    expect_agree(s, "inserted at " + std::to_string(c));
  }
}

TEST(FastReader, CutAndSplicedRunData) {
  handled_count = 0;
  const std::string text = base();
  expect_mutations_agree(text, 7);
  // Every record key given twice, with a value the exact reader keeps.
  for (const char* key : {"\"time\":", "\"open\":", "\"price\":", "\"bids\":", "\"side\":", "\"funding_rate\":",
                          "\"timestamp\":", "\"candles\":", "\"capital\":", "\"books\":", "\"trades\":"}) {
    const std::string k = key;
    const bool list = k == "\"bids\":" || k == "\"candles\":" || k == "\"books\":" || k == "\"trades\":";
    const std::string dup = k + (k == "\"side\":" ? "\"buy\"," : list ? "[]," : "7,");
    std::string s = text;
    for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + dup.size() + std::strlen(key))) {
      s.insert(at, dup);
    }
    expect_agree(s, std::string("duplicated ") + key);
    EXPECT_EQ(compare(s), Agreement::Handled) << key;
  }
  EXPECT_GT(handled_count, 100);
}

TEST(FastReader, JsonTestSuiteAndFuzzSeeds) {
  const fs::path dir = suite_dir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no JSON test suite at " << dir;
  std::vector<std::string> texts;
  for (const auto& entry : fs::directory_iterator(dir)) texts.push_back(read_bytes(entry.path()));
  for (const auto& entry : fs::directory_iterator(kRoot / "fuzz" / "seeds" / "command")) {
    std::string seed = read_bytes(entry.path());
    for (std::size_t at = seed.find("MARKET"); at != std::string::npos; at = seed.find("MARKET"))
      seed.replace(at, 6, kData);
    texts.push_back(seed);
  }
  for (const std::string& t : texts) {
    expect_agree(t, "whole command");
    expect_agree(command(t), "as the data");
    expect_agree(command(R"({"candles":)" + t + "}"), "as the candles");
    expect_agree(command(R"({"candles":[)" + t + "]}"), "as a candle");
    expect_agree(command(R"({"candles":[],"trades":[[[1,1,)" + t + "]]]}"), "as a side");
  }
}

namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Rows of numbers are read from 16-byte loads while the text goes on far enough after them: these
// commands end in white space so that every row is.
std::string far_from_end(const std::string& data) { return command(data) + std::string(300, ' '); }

}  // namespace

// Rows of candles, levels and derivatives whose fields are edge numbers, written compactly (as rows)
// and with white space in every place a row may hold it.
TEST(FastReader, RowsOfNumbers) {
  const std::vector<std::string> numbers = {
      "0", "-0", "0.0", "-0.0", "7", "-7", "1.5", "-1.5", "100.01122653", "-0.0000515666", "1000000000000.0",
      "4.65351e-05", "-5.15666E-6", "2.5e+3", "1e5", "1E5", "1.5e308", "1.5e309", "1e-400", "5e-324", "1.0e+0000",
      "0e0", "-0e-0", "1e22", "1e23", "12345678.9e-30", "123456789012345", "-12345678901234", "1234567890123456",
      "9007199254740993", "900719925474099.3", "90071992547409.93", "99999999999999.9", "0.00000000000001",
      "1.234567890123", "9223372036854775807", "00", "01", "-01", "1.", ".5", "-.5", "-", "+1", "1e", "1e+", "1.5e-",
      "--1", "1..5", "1.5.5", "1e5e5", "1-5", "1+5", "5-", "1.e5", "e5", "0x1", "1_0", "null", "\"1\"", "[]", "",
      "1 2"};
  int handled = 0;
  for (const std::string& n : numbers) {
    const std::vector<std::string> data = {
        R"({"candles":[[)" + n + ",1,2,3,4],[60000," + n + ",1,1,1," + n + R"(],[120000,1,1,1,1]]})",
        R"({"candles":[[1,2,3,4,5,)" + n + R"(]],"reference":[[1,2,3,4,)" + n + "]]}",
        R"({"candles":[[1,1,1,1,1]],"books":[[[[)" + n + ",1],[1," + n + "]],[[2," + n + R"(]]]]})",
        R"({"candles":[[1,1,1,1,1]],"derivs":[[)" + n + ",1,1,1,1,1,1,1,1,1," + n + "],[0,1,1,1,1,1,1,1,1,1,1," + n +
            "]]}"};
    for (const std::string& d : data) {
      for (const std::string& text : {far_from_end(d), far_from_end(replace_all(d, ",", " ,\n")),
                                      far_from_end(replace_all(d, "[", "[\t")), far_from_end(replace_all(d, "]", "\r]"))}) {
        expect_agree(text, "number " + n);
        handled += compare(text) == Agreement::Handled;
      }
    }
  }
  EXPECT_GT(handled, 300);  // most are read directly, not passed on

  // Rows with too few or too many fields, empty fields and other shapes.
  for (const std::string rows :
       {"[[1,2,3,4]]", "[[1,2,3,4,5,6,7]]", "[[1,2,3,4,5,]]", "[[,1,2,3,4,5]]", "[[1,2,,3,4,5]]", "[[]]",
        "[[1,2,3,4,5]", "[[1,2,3,4,5]]]", "[[1,2,3,4,5],]", "[[1,2,3,4,5][1,2,3,4,5]]", "[[1,2,3,4,[5]]]",
        "[[1,2,3,4,5}]", "[[1,2,3,4,5,null]]", "[[1.0,2,3,4,5]]", "[[1e3,2,3,4,5]]", "[[-0,2,3,4,5]]"}) {
    expect_agree(far_from_end(R"({"candles":)" + rows + "}"), "candle rows " + rows);
    expect_agree(far_from_end(R"({"candles":[],"derivs":)" + replace_all(rows, "5", "5,6,7,8,9,10,11") + "}"),
                 "derivatives rows " + rows);
  }

  // What the rows read, bit for bit.
  RunData d;
  ASSERT_EQ(impact::json::fast_read_run_command(
                far_from_end(R"({"candles":[[-12345678901234,-0,4.65351e-05,1E5,99999999999999.9,0.00000000000001]],)"
                             R"("derivs":[[1,2,3,4,5,6,7,8,9,10,-5.15666E-6,-7]]})"),
                d),
            FastRead::Handled);
  ASSERT_EQ(d.candles.size(), 1u);
  EXPECT_EQ(d.candles[0].time, -12345678901234);
  EXPECT_TRUE(std::signbit(d.candles[0].open) && d.candles[0].open == 0);
  EXPECT_EQ(d.candles[0].high, 4.65351e-05);
  EXPECT_EQ(d.candles[0].low, 1e5);
  EXPECT_EQ(d.candles[0].close, 99999999999999.9);
  EXPECT_EQ(d.candles[0].volume, 1e-14);
  ASSERT_TRUE(d.derivs && d.derivs->size() == 1);
  EXPECT_EQ((*d.derivs)[0].short_liquidation, -5.15666E-6);
  EXPECT_EQ((*d.derivs)[0].timestamp, -7);
}

// The mutations over a text of many rows, as the bench's texts are written.
TEST(FastReader, CutAndSplicedRows) {
  handled_count = 0;
  std::string candles, derivs, books;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> digit(0, 9);
  const auto number = [&](int whole, int frac) {
    std::string s = std::to_string(1 + digit(rng));
    for (int i = 1; i < whole; ++i) s += static_cast<char>('0' + digit(rng));
    if (frac > 0) s += '.';
    for (int i = 0; i < frac; ++i) s += static_cast<char>('0' + digit(rng));
    return s;
  };
  for (int i = 0; i < 12; ++i) {
    const std::string sep = i == 0 ? "" : ",";
    candles += sep + "[" + std::to_string(60000 * i) + "," + number(3, 8) + "," + number(2, 8) + "," + number(3, 7) +
               "," + number(3, 6) + (i % 3 == 0 ? "" : "," + number(13, 1)) + "]";
    derivs += sep + "[" + (i % 2 == 0 ? "-0.0000" + number(1, 0) + "5666" : number(1, 5) + "e-0" + number(1, 0));
    for (int j = 0; j < 10; ++j) derivs += "," + number(1 + j % 7, j % 4);
    derivs += (i % 4 == 0 ? "," + std::to_string(1700000000000 + i) : std::string()) + "]";
    books += sep + "[[[" + number(3, 5) + "," + number(1, 4) + "],[" + number(2, 6) + "," + number(4, 0) + "]],[[" +
             number(3, 5) + ",1]]]";
  }
  const std::string text = far_from_end(R"({"candles":[)" + candles + R"(],"derivs":[)" + derivs + R"(],"books":[)" +
                                        books + "]}");
  EXPECT_EQ(compare(text), Agreement::Handled);
  expect_mutations_agree(text, 13);
  EXPECT_GT(handled_count, 100);
}
