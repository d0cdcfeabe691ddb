// The quoted text of debug forms: a string between double quotes, with
// quotes, backslashes and control characters escaped, so that a debug form
// stays on one line whatever the text holds.
#pragma once

#include <string>
#include <string_view>

namespace zk::platform {

// Appends `text` between double quotes; '"', '\\', newline, tab and carriage
// return are written \" \\ \n \t \r, other control bytes as \u{h}.
void append_debug_quoted(std::string_view text, std::string& out);

}  // namespace zk::platform
