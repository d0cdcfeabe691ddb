// Accelerator table and the bounded needle searches.
#include "regex/dfa/accel.h"

#include <cstring>

#include "literal/bytesearch/bytesearch.h"
#include "platform/fatal.h"

namespace zk::regex::dfa {

// Packs the count and the needles into one 8-byte entry whose unused bytes stay zero: needles 0x61
// and 0x62 give 02 61 62 00 00 00 00 00. `needles` is copied out before the table grows, so it may
// even view this table's own entries.
void Accelerators::add(std::span<const std::uint8_t> needles) {
  if (needles.empty() || needles.size() > 3) platform::fatal_internal_error("an accelerator holds 1 to 3 needles");
  std::uint8_t entry[8] = {};
  entry[0] = static_cast<std::uint8_t>(needles.size());
  std::memcpy(entry + 1, needles.data(), needles.size());
  std::uint32_t words[2];
  std::memcpy(words, entry, sizeof(entry));
  words_.push_back(words[0]);
  words_.push_back(words[1]);
  // Word 0 counts entries, not words: each call adds two words but raises it by one.
  words_.set(0, words_[0] + 1);
}

std::optional<std::size_t> find_needle_fwd(std::span<const std::uint8_t> needles, std::span<const std::uint8_t> haystack,
                                           std::size_t at, std::size_t end) {
  // An empty range is answered before the needle count is looked at. Nothing here compares `end`
  // with the haystack's size, so the caller must keep it within.
  if (at >= end) return std::nullopt;
  const std::uint8_t* base = haystack.data();
  const std::uint8_t* hit = nullptr;
  switch (needles.size()) {
    case 1: hit = literal::bytesearch::memchr_fwd(needles[0], base + at, base + end); break;
    case 2: hit = literal::bytesearch::memchr2_fwd(needles[0], needles[1], base + at, base + end); break;
    case 3: hit = literal::bytesearch::memchr3_fwd(needles[0], needles[1], needles[2], base + at, base + end); break;
    default: platform::fatal_internal_error("cannot find with empty needles");
  }
  if (hit == nullptr) return std::nullopt;
  // The position counts from the start of `haystack`, not from `at`: with `at` 4 and a hit two
  // bytes later, the result is 6.
  return static_cast<std::size_t>(hit - base);
}

std::optional<std::size_t> find_needle_rev(std::span<const std::uint8_t> needles, std::span<const std::uint8_t> haystack,
                                           std::size_t start, std::size_t at) {
  // `at` is exclusive: with needles at 2 and 5, `start` 0 and `at` 5, the answer is 2.
  if (start >= at) return std::nullopt;
  const std::uint8_t* base = haystack.data();
  const std::uint8_t* hit = nullptr;
  switch (needles.size()) {
    case 1: hit = literal::bytesearch::memchr_rev(needles[0], base + start, base + at); break;
    case 2: hit = literal::bytesearch::memchr2_rev(needles[0], needles[1], base + start, base + at); break;
    case 3: hit = literal::bytesearch::memchr3_rev(needles[0], needles[1], needles[2], base + start, base + at); break;
    default: platform::fatal_internal_error("cannot find with empty needles");
  }
  if (hit == nullptr) return std::nullopt;
  return static_cast<std::size_t>(hit - base);
}

}  // namespace zk::regex::dfa
