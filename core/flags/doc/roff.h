// The roff-like markup of the long descriptions rendered as plain text for
// the long help: requests become paragraph breaks or labels, examples stay
// as they are written, inline escapes are resolved. The output is lines,
// paragraphs separated by one empty line.
#pragma once

#include <string>
#include <string_view>

namespace zk::core::flags::doc {

// The plain text of `roff` (its flag references already expanded). A text
// with an empty line, or an ".IP" without label, breaks the invariants of
// the built-in texts and stops with an internal error naming it.
std::string roff_to_plain_text(std::string_view roff);

}  // namespace zk::core::flags::doc
