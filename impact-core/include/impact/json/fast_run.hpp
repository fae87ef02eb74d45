// A direct reader for the common shape of a run command: {"cmd":"run","data":{...}} straight from
// the text into RunData's arrays, without the generic value tree.
//
// It accepts only a subset of what the exact reader accepts and reads every number to the same
// double or integer. Whatever it does not recognise, or is not sure about (escapes in keys, unknown
// keys, out-of-range numbers, a wrong type anywhere, nesting beyond the records), it answers
// `NotHandled` and the caller reads the text again with the exact reader, which produces the
// answer, including every error message. It never answers `Handled` for a text the exact reader
// refuses.
#pragma once

#include <string_view>

#include "impact/data/run_data.hpp"

namespace impact::json {

enum class FastRead { Handled, NotHandled };

// Reads a whole command text. `Handled` means: the text is a run command whose data read fully into
// `out` (the command name is "run", the data are exactly what the exact reader would produce).
FastRead fast_read_run_command(std::string_view text, RunData& out);

}  // namespace impact::json
