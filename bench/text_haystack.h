// The text haystack of the literal-search benchmarks: the C headers under
// /usr/include, concatenated and repeated to the size asked for, or
// English-like generated text when there are none. Real text gives the
// byte frequencies and candidate rates that searchers meet in practice.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zk::bench {

inline std::string generated_text(std::size_t len) {
  static const char* const kWords[] = {"the", "of", "and", "to", "in", "is", "that", "for",
                                       "it", "as", "was", "with", "be", "by", "on", "not",
                                       "he", "this", "are", "or", "his", "from", "at", "which",
                                       "but", "have", "an", "had", "they", "you", "were", "their",
                                       "one", "all", "we", "can", "her", "has", "there", "been"};
  std::mt19937 rng(1);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::string out;
  while (out.size() < len) {
    out += kWords[pick(rng)];
    out += rng() % 12 == 0 ? ".\n" : " ";
  }
  return out;
}

// The C headers of this machine concatenated, repeated to `len` bytes.
inline std::string text_haystack(std::size_t len) {
  std::string text;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/include", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".h") continue;
    std::ifstream file(it->path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (text.size() >= len) break;
  }
  if (text.empty()) text = generated_text(len);
  std::string out;
  out.reserve(len);
  while (out.size() < len) out.append(text, 0, std::min(text.size(), len - out.size()));
  return out;
}

// The first `count` distinct words (runs of ASCII letters) of `text` that
// are at least `min_len` letters long, in order of first appearance.
inline std::vector<std::string> distinct_words(const std::string& text, std::size_t count, std::size_t min_len) {
  std::set<std::string> seen;
  std::vector<std::string> words;
  std::size_t at = 0;
  while (words.size() < count && at < text.size()) {
    while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    std::string word = text.substr(at, end - at);
    if (word.size() >= min_len && seen.insert(word).second) words.push_back(word);
    at = end;
  }
  return words;
}

// The 256 MiB text haystack of the regex engine benchmarks, made once per
// process on first use.
inline const std::string& large_text_haystack() {
  static const std::string text = text_haystack(std::size_t{256} << 20);
  return text;
}

// The lines of `large_text_haystack`, without their line feeds, made once
// per process on first use.
inline const std::vector<std::string_view>& large_text_lines() {
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> out;
    const std::string& text = large_text_haystack();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      out.emplace_back(text.data() + start, end - start);
      start = end + 1;
    }
    return out;
  }();
  return lines;
}

}  // namespace zk::bench
