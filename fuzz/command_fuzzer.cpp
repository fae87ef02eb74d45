// Command texts on one handle. The input holds up to eight commands separated by lines of "%%", so
// that a set_spec can be followed by the runs it affects. The handle starts with a specification
// that declares a few indicators; a command holding the word MARKET gets the fixed market in its place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness.hpp"
#include "impact/session.hpp"

namespace {

constexpr std::string_view kStartSpec = R"({"strategy":{"symbol":"X","timeframe":"1m",
  "indicators":{"fast":{"type":"Sma","params":[3]},"slow":{"type":"Ema","params":[8]},
                "vol":{"type":"StdDev","params":[5]},"band":{"type":"PercentB","params":[6,2]}},
  "entry":{"all":[{"cross_above":["fast","slow"]},{"lt":["vol",{"mul":[{"price":"close"},0.1]}]}]},
  "exit":{"any":[{"cross_below":["fast","slow"]},{"bars_since_entry":{"ge":5}}]},
  "short_entry":{"gt":["band",1]},"short_exit":{"lt":["band",0.5]},
  "sizing":{"type":"fixed_fraction","fraction":0.5},
  "costs":{"maker_bps":1,"taker_bps":4,"funding":true},
  "risk":{"stop_loss_pct":2,"trailing_stop_pct":3,"liquidation":true,"max_leverage":3},
  "execution":{"latency_bars":1,"partial_fills":true,"max_participation":0.5}},
 "book_model":{"kind":"orderbook_walk","levels":2},"participation_cap":0.8,"latency_ms":60000})";

constexpr std::string_view kSeparator = "\n%%\n";
constexpr std::string_view kMarket = "MARKET";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  impact::Session session;
  if (const impact::Checked opened = session.open(kStartSpec); !opened)
    fuzz::fail("the starting specification does not read", opened.error().message());

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < 8 && !rest.empty(); ++n) {
    const std::size_t cut = rest.find(kSeparator);
    std::string cmd(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kSeparator.size());
    if (const std::size_t at = cmd.find(kMarket); at != std::string::npos) cmd.replace(at, kMarket.size(), fuzz::market_data());
    fuzz::check_response(session.command(cmd));
  }
  return 0;
}
