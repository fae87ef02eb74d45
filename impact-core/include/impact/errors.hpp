// The failure of a command: a kind that names the stage, and a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvel/expected.hpp"

namespace impact {

struct RunError {
  enum class Kind : std::uint8_t { Parse, BadSpec, Data, Backtest };
  Kind kind;
  std::string text;

  static std::string_view label(Kind k) {
    switch (k) {
      case Kind::Parse: return "parse: ";
      case Kind::BadSpec: return "bad spec: ";
      case Kind::Data: return "data: ";
      case Kind::Backtest: return "backtest: ";
    }
    return {};
  }
  // The label followed by the text, as the error response shows it.
  std::string message() const { return std::string(label(kind)) + text; }
};

// The success of a step that has nothing to hand on.
struct Ok {};

// A check of a specification or of run data: Ok, or the error that ends the command.
using Checked = tarvel::Expected<Ok, RunError>;

}  // namespace impact
