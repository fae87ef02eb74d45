// Text helpers shared by the readers of specifications and commands.
#pragma once

#include <string_view>

namespace impact {

// Trims Unicode White_Space from both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text) noexcept;

}  // namespace impact
