// The JSON parsing test suite (TARVEL_JSON_TEST_SUITE, default shared/data/jsontestsuite beside the
// checkout) over the raw bytes of every file: as the constructor's text, as a whole command and as a
// run command's "data". y_ texts must parse (they may still fail our schema), n_ texts must be refused
// by the parser in every place, and what the parser does with each i_ text is the table in
// docs/json_conformance.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "impact/json/document.hpp"
#include "impact/session.hpp"
#include "impact/text.hpp"
#include "suite_files.hpp"

namespace fs = std::filesystem;
using impact::Checked;
using impact::Session;
using impact::json::Document;

namespace {

using suite_files::kRoot;
using suite_files::read_bytes;
using suite_files::suite_dir;
const fs::path kTable = kRoot / "docs" / "json_conformance.md";

// The message without its " at line L column C" place.
std::string without_place(const std::string& message) {
  const std::size_t at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// "accepted", or "refused: " and the parser's message without its place.
std::string verdict(const std::string& text) {
  Document d;
  return d.parse(text) ? "accepted" : "refused: " + without_place(d.error());
}

std::string error_of(const std::string& response) {
  Document d;
  if (!d.parse(response) || d[0].kind != impact::json::Kind::Object) return "<not a JSON object: " + response + ">";
  const std::uint32_t e = impact::json::find_last(d, 0, "error");
  return e == 0 ? std::string() : std::string(d[e].str());
}

// The rows of the i_ table: file name to the parser's verdict.
std::map<std::string, std::string> documented_verdicts() {
  std::map<std::string, std::string> rows;
  std::ifstream in(kTable);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| i_", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream s(line.substr(1));
    for (std::string cell; std::getline(s, cell, '|');) {
      const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    if (cells.size() >= 2) rows[cells[0]] = cells[1];
  }
  return rows;
}

struct SuiteFile {
  std::string name;
  std::string bytes;
};

std::vector<SuiteFile> suite() {
  std::vector<SuiteFile> files;
  if (!fs::is_directory(suite_dir())) return files;
  for (const auto& entry : fs::directory_iterator(suite_dir()))
    files.push_back({entry.path().filename().string(), read_bytes(entry.path())});
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

}  // namespace

TEST(JsonConformance, EveryFileInEveryPlace) {
  const std::vector<SuiteFile> files = suite();
  if (files.empty()) GTEST_SKIP() << "no JSON test suite at " << suite_dir();
  const auto documented = documented_verdicts();
  std::string table;  // the i_ rows as they stand, printed when the documented ones differ
  int counted[3] = {0, 0, 0};

  for (const SuiteFile& f : files) {
    SCOPED_TRACE(f.name);
    const char prefix = f.name[0];
    Document doc;
    const bool parses = doc.parse(f.bytes);
    const std::string parse_error = parses ? "" : "parse: " + doc.error();

    // The constructor reports the parser's own message; a text that parses fails, if at all, on our
    // schema. Texts that trim to nothing give a handle without specification before any parsing.
    Session opened;
    const Checked open_result = opened.open(f.bytes);
    const bool opened_ok = static_cast<bool>(open_result);
    const std::string open_error = opened_ok ? std::string() : open_result.error().message();
    const bool blank = impact::trim_unicode(f.bytes).empty();
    if (parses) {
      EXPECT_TRUE(opened_ok || open_error.rfind("parse: ", 0) == 0) << open_error;
    } else if (blank) {
      EXPECT_TRUE(opened_ok && !opened.has_spec());
    } else {
      EXPECT_FALSE(opened_ok);
      EXPECT_EQ(open_error, parse_error);
    }

    // The whole command text.
    Session session;
    const std::string as_command = error_of(session.command(f.bytes));
    if (parses) EXPECT_EQ(as_command, "parse: missing cmd");
    else EXPECT_EQ(as_command, parse_error);

    // The value of "data": one level deeper, and the rest of the command around it.
    const std::string command = "{\"cmd\":\"run\",\"data\":" + f.bytes + "}";
    Document wrapped;
    const bool wrapped_parses = wrapped.parse(command);
    const std::string as_data = error_of(session.command(command));
    if (wrapped_parses) {
      // Data that reads meets the handle without specification; the rest fail our schema, which
      // names no place in a value that was parsed already.
      if (as_data != "bad spec: no spec set") {
        EXPECT_EQ(as_data.rfind("parse: ", 0), 0u) << as_data;
        EXPECT_EQ(as_data.find(" at line "), std::string::npos) << as_data;
      }
    } else {
      EXPECT_EQ(as_data, "parse: " + wrapped.error());
    }

    switch (prefix) {
      case 'y':
        ++counted[0];
        EXPECT_TRUE(parses) << doc.error();
        EXPECT_TRUE(wrapped_parses) << wrapped.error();
        break;
      case 'n':
        ++counted[1];
        EXPECT_FALSE(parses);
        EXPECT_FALSE(wrapped_parses);
        break;
      case 'i': {
        ++counted[2];
        const std::string v = verdict(f.bytes);
        table += "| " + f.name + " | " + v + " |\n";
        const auto row = documented.find(f.name);
        EXPECT_TRUE(row != documented.end() && row->second == v)
            << "documented: " << (row == documented.end() ? "<no row>" : row->second) << ", now: " << v;
        break;
      }
      default:
        ADD_FAILURE() << "unexpected file";
    }
  }
  EXPECT_EQ(documented.size(), static_cast<std::size_t>(counted[2])) << "rows for files the suite does not have";
  if (HasFailure()) std::cout << "The i_ rows as the parser reads them now:\n" << table;
  std::cout << "y_: " << counted[0] << ", n_: " << counted[1] << ", i_: " << counted[2] << " files\n";
}
