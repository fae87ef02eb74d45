// What both fuzz targets share: a smaller machine for the window budget, a fixed market to run
// specifications over, and the checks every response must pass.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "impact/json/document.hpp"

// The run refuses indicator windows over half the physical memory; a fuzzer that may claim gigabytes
// per input crawls, so the process reports a 256 MiB machine (a 128 MiB window budget).
extern "C" long sysconf(int name) noexcept {
  using Fn = long (*)(int);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sysconf"));
  if (name == _SC_PHYS_PAGES) return (256L << 20) / real(_SC_PAGE_SIZE);
  return real(name);
}

namespace fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "\n*** %s\n%.*s\n", what, static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()),
               detail.data());
  std::abort();
}

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A response is one JSON text (UTF-8, which the parser validates): a report, an acknowledgement, the
// version, or an error whose message names its stage. "internal error" means an exception escaped
// that the command layer did not expect.
inline void check_response(std::string_view response) {
  static const bool echo = std::getenv("FUZZ_ECHO") != nullptr;  // for looking at what inputs do
  if (echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(response.size() > 300 ? 300 : response.size()), response.data());
  if (response.empty()) fail("empty response", response);
  impact::json::Document doc;
  if (!doc.parse(response)) fail("response is not JSON", std::string(response) + "\n" + doc.error());
  constexpr std::string_view kError = R"({"ok":false,"error":")";
  if (starts_with(response, kError)) {
    const std::string_view message = response.substr(kError.size());
    if (!starts_with(message, "parse: ") && !starts_with(message, "bad spec: ") && !starts_with(message, "data: ") &&
        !starts_with(message, "backtest: "))
      fail("error response without its stage", response);
    if (message.substr(message.find(": ") + 2) == "internal error\"}") fail("unexpected exception", response);
    return;
  }
  if (response == R"({"ok":true})" || response == R"({"version":"0.2.0"})") return;
  if (!starts_with(response, R"({"report":{)")) fail("unknown response", response);
}

// 48 one-minute bars with every per-bar series: books, reference candles, derivatives and prints.
inline const std::string& market_data() {
  static const std::string text = [] {
    std::string candles, books, reference, derivs, trades;
    for (int i = 0; i < 48; ++i) {
      const double mid = 100 + 5 * ((i * 7) % 11) / 10.0 - (i % 5);
      const std::string t = std::to_string(60000LL * i);
      const auto num = [](double x) { return std::to_string(x); };
      const std::string sep = i ? "," : "";
      candles += sep + "{\"time\":" + t + ",\"open\":" + num(mid - 0.5) + ",\"high\":" + num(mid + 2) +
                 ",\"low\":" + num(mid - 2) + ",\"close\":" + num(mid + 0.5) + ",\"volume\":" + num(50 + i % 7) + "}";
      reference += sep + "[" + t + "," + num(mid) + "," + num(mid + 1) + "," + num(mid - 1) + "," + num(mid) + "]";
      books += sep + "{\"bids\":[[" + num(mid - 0.1) + ",3],[" + num(mid - 0.3) + ",5],[" + num(mid - 0.8) +
               ",20]],\"asks\":[[" + num(mid + 0.1) + ",2],[" + num(mid + 0.4) + ",6],[" + num(mid + 0.9) + ",25]]}";
      derivs += sep + "[0.0001," + num(mid) + "," + num(mid) + "," + num(mid + 0.2) + ",1000,600,400,30,20,1,2," + t + "]";
      trades += sep + (i % 3 ? "[{\"price\":" + num(mid) + ",\"size\":1,\"side\":\"buy\",\"timestamp\":" + t +
                                   "},[" + num(mid - 0.1) + ",2,\"sell\"]]"
                             : std::string("[]"));
    }
    return "{\"candles\":[" + candles + "],\"capital\":10000,\"books\":[" + books + "],\"reference\":[" + reference +
           "],\"derivs\":[" + derivs + "],\"trades\":[" + trades + "]}";
  }();
  return text;
}

inline const std::string& run_command() {
  static const std::string text = "{\"cmd\":\"run\",\"data\":" + market_data() + "}";
  return text;
}

}  // namespace fuzz
