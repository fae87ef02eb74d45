// The constructor's text. A text that reads must read the same way as the "spec" of a set_spec
// command, and both handles must then answer the same run over the fixed market.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "harness.hpp"
#include "impact/session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  impact::Session opened;
  std::string error;
  bool ok = false;
  try {
    const impact::Checked result = opened.open(text);
    ok = static_cast<bool>(result);
    if (!ok) error = result.error().message();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!ok) {
    if (!fuzz::starts_with(error, "parse: ")) fuzz::fail("constructor error without its stage", error);
    if (error.find(" at line ") == std::string::npos || error.find(" column ") == std::string::npos)
      fuzz::fail("constructor error without its place", error);
    return 0;
  }
  const std::string from_text = opened.command(fuzz::run_command());
  fuzz::check_response(from_text);
  if (!opened.has_spec()) {
    if (from_text != R"({"ok":false,"error":"bad spec: no spec set"})") fuzz::fail("run without spec", from_text);
    return 0;
  }

  impact::Session commanded;
  const std::string set = commanded.command("{\"cmd\":\"set_spec\",\"spec\":" + std::string(text) + "}");
  fuzz::check_response(set);
  if (set != R"({"ok":true})") {
    // One level deeper inside the command: a specification at the depth limit no longer fits.
    if (set.find("recursion limit exceeded") == std::string::npos)
      fuzz::fail("constructor reads what set_spec refuses", std::string(text) + "\n" + set);
    return 0;
  }
  const std::string from_command = commanded.command(fuzz::run_command());
  if (from_command != from_text)
    fuzz::fail("the same specification runs differently", std::string(text) + "\n" + from_text + "\n" + from_command);
  return 0;
}
