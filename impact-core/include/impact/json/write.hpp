// Writing JSON text: strings with their escapes.
#pragma once

#include <string>
#include <string_view>

namespace impact::json {

// Appends `s` as a JSON string: quotes, backslash escapes for '"' and '\\', short escapes for
// \b \t \n \f \r, \u00XX for the other control characters; everything else copied as is.
void write_string(std::string& out, std::string_view s);

}  // namespace impact::json
