// Where the tests find files outside their own data folder: the checkout's root and the JSON parsing
// test suite (TARVEL_JSON_TEST_SUITE, default shared/data/jsontestsuite beside the checkout).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace suite_files {

inline const std::filesystem::path kRoot = std::filesystem::path(IMPACT_TEST_DATA_DIR) / ".." / ".." / "..";

inline std::filesystem::path suite_dir() {
  const char* root = std::getenv("TARVEL_JSON_TEST_SUITE");
  return (root ? std::filesystem::path(root) : kRoot / ".." / "shared" / "data" / "jsontestsuite") / "test_parsing";
}

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace suite_files
