// Numbers in messages: the shortest decimal text that reads back as the same double.
#pragma once

#include <string>

namespace tarvel {

// x in the shortest decimal form that reads back as x, without exponent and without a fractional
// part when integral: 0, -3, 2.5, 0.0000001, 1000000000000000000000. NaN is "NaN", infinities
// "inf" and "-inf".
std::string format_number(double x);

}  // namespace tarvel
