// Optimal-fit line breaking of the long help's prose paragraphs.
//
// Of all ways to break a paragraph's words into lines, the one of least
// total cost is chosen (a dynamic programme over the break positions,
// quadratic in the number of words): every line costs kLineCost; a line
// wider than its width costs kOverflowCost per column over; every other
// line but the last costs the square of its unused columns; a last line
// holding one word narrower than a quarter of the width costs kShortLastCost
// more. Words are never hyphenated; a word wider than the width is cut into
// pieces of the width. Width counts characters, not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk::core::flags::doc {

inline constexpr std::size_t kHelpWrapWidth = 71;
inline constexpr unsigned long long kLineCost = 1000;
inline constexpr unsigned long long kOverflowCost = 2500;
inline constexpr unsigned long long kShortLastCost = 25;

// `paragraph` (one line, no "\n") broken into lines of at most `width`
// columns, joined by "\n", each line without the spaces after its last
// word. Leading characters from " -+*>#/" stay in front of the first line
// and narrow it by their width.
std::string wrap_paragraph(std::string_view paragraph, std::size_t width = kHelpWrapWidth);

}  // namespace zk::core::flags::doc
