// The direct run-command reader against the exact reader: whatever the direct reader reads, the
// exact reader must read too, to the same records bit for bit. Inputs are whole command texts; one
// holding the word MARKET gets the fixed market in its place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.hpp"
#include "impact/json/fast_run_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::size_t at = text.find("MARKET"); at != std::string::npos) text.replace(at, 6, fuzz::market_data());
  using impact::json::check::Agreement;
  switch (impact::json::check::compare(text)) {
    case Agreement::FastAcceptsRefused: fuzz::fail("the direct reader accepts a text the exact reader refuses", text);
    case Agreement::RecordsDiffer: fuzz::fail("the direct reader reads other records than the exact reader", text);
    default: break;
  }
  return 0;
}
