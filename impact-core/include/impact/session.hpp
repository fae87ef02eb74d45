// What an Impact handle owns: an optional specification and the command protocol around it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "impact/errors.hpp"
#include "impact/run/report.hpp"

namespace impact {

inline constexpr std::string_view kVersion = "0.2.0";

struct ImpactSpec;
struct RunData;
namespace json {
class Document;
}

// Takes the report of a long run a piece at a time, as it is written.
class ResponsePieces : public TextPieces {
 public:
  // The pieces taken so far are not part of the response: the command answers another text whole.
  virtual void discard() noexcept = 0;

 protected:
  ~ResponsePieces() = default;
};

// The error response of a command: {"ok":false,"error":"<label><text>"}.
std::string error_response(const RunError& e);

class Session {
 public:
  Session() noexcept;
  ~Session();
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;

  // Builds a session from the constructor's text. A text that trims to nothing or to "{}" gives a
  // session without specification. A text that does not read gives its Parse error (the message
  // with its position); may throw std::bad_alloc.
  Checked open(std::string_view spec_text);

  // Runs one command and answers its JSON response text. Never throws. With `pieces`, the report of
  // a long run goes there as it is written, all but its last piece, which is answered; a response
  // other than a report (an error, including one met while the report was written) is answered
  // whole, and `pieces` is then told that what it took so far is void.
  std::string command(std::string_view cmd_text, ResponsePieces* pieces = nullptr) noexcept;

  bool has_spec() const noexcept { return spec_ != nullptr; }

 private:
  // Runs the specification over read data and answers the report or the run's error; `stage` is
  // the kind given to an exception thrown from here on.
  std::string run_command(RunData data, RunError::Kind& stage, TextPieces* pieces) const;

  std::unique_ptr<ImpactSpec> spec_;
  // The parse tape and text copy of the last command, kept (up to a size) so that the next command
  // of the same size writes into memory that is already mapped. Holds no state between commands.
  std::unique_ptr<json::Document> scratch_;
};

}  // namespace impact
