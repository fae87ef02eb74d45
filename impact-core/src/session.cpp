#include "impact/session.hpp"

#include <new>
#include <stdexcept>
#include <utility>

#include "impact/data/run_data.hpp"
#include "impact/errors.hpp"
#include "impact/json/document.hpp"
#include "impact/json/fast_run.hpp"
#include "impact/json/write.hpp"
#include "impact/run/driver.hpp"
#include "impact/spec/spec.hpp"
#include "impact/text.hpp"

namespace impact {

std::string error_response(const RunError& e) {
  std::string out = "{\"ok\":false,\"error\":";
  try {
    std::string body;
    json::write_string(body, e.message());
    out += body;
  } catch (...) {
    out += "\"error\"";
  }
  out += '}';
  return out;
}

namespace {

RunError parse_error(std::string text) { return {RunError::Kind::Parse, std::move(text)}; }

}  // namespace

Session::Session() noexcept = default;
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

Checked Session::open(std::string_view spec_text) {
  const std::string_view t = trim_unicode(spec_text);
  if (t.empty() || t == "{}") {
    spec_.reset();
    return Ok{};
  }
  auto spec = read_spec_text(spec_text);
  if (!spec) return parse_error(std::move(spec).error().message);
  spec_ = std::make_unique<ImpactSpec>(std::move(*spec));
  return Ok{};
}

namespace {

// Scratch memory larger than this is given back after the command.
constexpr std::size_t kKeepScratch = std::size_t{256} << 20;

// Returns the scratch memory of oversized commands when the command ends, however it ends.
struct ScratchTrim {
  std::unique_ptr<json::Document>& doc;
  ~ScratchTrim() {
    if (doc && doc->footprint() > kKeepScratch) doc.reset();
  }
};

}  // namespace

// Takes the data so that they are given back before the report is written: the report of a long run
// is about as large as its candles.
std::string Session::run_command(RunData data, RunError::Kind& stage, TextPieces* pieces) const {
  if (!spec_) return error_response({RunError::Kind::BadSpec, "no spec set"});
  stage = RunError::Kind::Backtest;
  auto result = run_backtest(*spec_, data);
  const double capital = data.capital;
  data = RunData{};
  if (!result) return error_response(result.error());
  return write_report(*result, compute_metrics(result->equity, result->trades, capital), pieces);
}

std::string Session::command(std::string_view cmd_text, ResponsePieces* pieces) noexcept {
  RunError::Kind stage = RunError::Kind::Parse;
  ScratchTrim trim{scratch_};
  try {
    // The run data of an ordinary run command go straight from the text into the records; any
    // other text, and every text with an error, takes the exact reader below.
    {
      RunData data;
      if (json::fast_read_run_command(cmd_text, data) == json::FastRead::Handled)
        return run_command(std::move(data), stage, pieces);
    }
    if (!scratch_) scratch_ = std::make_unique<json::Document>();
    json::Document& doc = *scratch_;
    if (!doc.parse(cmd_text, false)) return error_response(parse_error(doc.error()));
    const std::uint32_t cmd = doc[0].kind == json::Kind::Object ? json::find_last(doc, 0, "cmd") : 0;
    if (cmd == 0 || doc[cmd].kind != json::Kind::String) return error_response(parse_error("missing cmd"));
    const std::string_view name = doc[cmd].str();

    if (name == "run") {
      const std::uint32_t data_node = json::find_last(doc, 0, "data");
      if (data_node == 0) return error_response(parse_error("missing data"));
      auto data = json::read_value<RunData>(doc, data_node);
      if (!data) return error_response(parse_error(std::move(data).error().message));
      // The parsed text of a long command is not kept through the run.
      if (doc.footprint() > kKeepScratch) scratch_.reset();
      return run_command(std::move(*data), stage, pieces);
    }
    if (name == "set_spec") {
      const std::uint32_t spec_node = json::find_last(doc, 0, "spec");
      if (spec_node == 0) return error_response(parse_error("missing spec"));
      auto spec = read_spec_value(doc, spec_node);
      if (!spec) return error_response(parse_error(std::move(spec).error().message));
      spec_ = std::make_unique<ImpactSpec>(std::move(*spec));
      return "{\"ok\":true}";
    }
    if (name == "version") return "{\"version\":\"" + std::string(kVersion) + "\"}";
    return error_response({RunError::Kind::BadSpec, "unknown cmd: " + std::string(name)});
  } catch (const std::bad_alloc&) {
    if (pieces != nullptr) pieces->discard();
    try {
      return error_response({stage, "out of memory"});
    } catch (...) {
    }
  } catch (const std::length_error&) {
    if (pieces != nullptr) pieces->discard();
    try {
      return error_response({stage, "out of memory"});
    } catch (...) {
    }
  } catch (...) {
    if (pieces != nullptr) pieces->discard();
    try {
      return error_response({stage, "internal error"});
    } catch (...) {
    }
  }
  // Not even the error text could be built.
  return std::string();
}

}  // namespace impact
