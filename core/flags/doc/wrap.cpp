// Optimal-fit breaking as a dynamic programme over break positions: for
// each word count, the least cost of laying out that prefix, found by
// trying every start of its last line. Quadratic in the words of one
// paragraph, which is small.

#include "core/flags/doc/wrap.h"

#include <limits>
#include <vector>

#include "core/flags/doc/text.h"

namespace zk::core::flags::doc {
namespace {

// One word: its text without the spaces it owns, their count, its width.
struct Word {
  std::string_view text;
  std::size_t spaces;
  std::size_t width;
};

// The words of `text` split at ASCII spaces, each owning the spaces after
// it; a word wider than `width` is cut into pieces of `width` characters,
// the last piece owning the spaces.
std::vector<Word> split_words(std::string_view text, std::size_t width) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    std::string_view word = text.substr(start, i - start);
    std::size_t spaces = 0;
    while (i < text.size() && text[i] == ' ') ++i, ++spaces;
    while (display_width(word) > width) {
      std::size_t cut = 0;
      for (std::size_t characters = 0; characters < width; ++characters) {
        ++cut;
        while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) ++cut;
      }
      words.push_back({word.substr(0, cut), 0, width});
      word.remove_prefix(cut);
    }
    words.push_back({word, spaces, display_width(word)});
  }
  return words;
}

}  // namespace

std::string wrap_paragraph(std::string_view paragraph, std::size_t width) {
  std::size_t prefix_end = paragraph.find_first_not_of(" -+*>#/");
  if (prefix_end == std::string_view::npos) prefix_end = paragraph.size();
  const std::string_view prefix = paragraph.substr(0, prefix_end);
  const std::size_t prefix_width = display_width(prefix);
  const std::size_t first_width = width > prefix_width ? width - prefix_width : 0;
  const std::vector<Word> words = split_words(paragraph.substr(prefix_end), width);
  const std::size_t n = words.size();
  if (n == 0) return std::string(prefix);

  // best[j]: least cost of laying out words[0, j); from[j]: where its last
  // line starts. The smallest start wins a tie.
  constexpr unsigned long long kInfinite = std::numeric_limits<unsigned long long>::max();
  std::vector<unsigned long long> best(n + 1, kInfinite);
  std::vector<std::size_t> from(n + 1, 0);
  best[0] = 0;
  for (std::size_t j = 1; j <= n; ++j) {
    std::size_t line_width = 0;
    for (std::size_t i = j; i-- > 0;) {
      const std::size_t available = i == 0 ? first_width : width;
      line_width += words[i].width + (i + 1 < j ? words[i].spaces : 0);
      unsigned long long cost = kLineCost;
      if (line_width > available) {
        cost += kOverflowCost * (line_width - available);
      } else if (j < n) {
        const unsigned long long slack = available - line_width;
        cost += slack * slack;
      }
      if (j == n && j - i == 1 && line_width * 4 < available) cost += kShortLastCost;
      if (best[i] + cost <= best[j]) {
        best[j] = best[i] + cost;
        from[j] = i;
      }
    }
  }

  std::vector<std::size_t> starts;
  for (std::size_t j = n; j > 0; j = from[j]) starts.push_back(from[j]);
  std::string out(prefix);
  for (std::size_t s = starts.size(); s-- > 0;) {
    const std::size_t start = starts[s];
    const std::size_t stop = s == 0 ? n : starts[s - 1];
    for (std::size_t k = start; k < stop; ++k) {
      out += words[k].text;
      if (k + 1 < stop) out.append(words[k].spaces, ' ');
    }
    if (s != 0) out += '\n';
  }
  return out;
}

}  // namespace zk::core::flags::doc
