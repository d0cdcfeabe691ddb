// The prefilter scanners and the choice among them.
#include "literal/aho_corasick/prefilter/prefilter.h"


#include "literal/bytesearch/bytesearch.h"
#include "literal/util/byte_frequencies.h"
#include "platform/fatal.h"

namespace zk::literal::aho_corasick {
namespace {

using platform::fatal_internal_error;

const std::uint8_t* bytes_of(std::string_view haystack) {
  return reinterpret_cast<const std::uint8_t*>(haystack.data());
}

std::uint8_t rank(std::uint8_t byte) { return util::BYTE_FREQUENCY_RANKS[byte]; }

// The position of a hit, or none.
ScanCandidate start_at(std::string_view haystack, const std::uint8_t* hit) {
  if (hit == nullptr) return ScanCandidate::none();
  return ScanCandidate::possible_start(static_cast<std::uint64_t>(hit - bytes_of(haystack)));
}

// A rare byte found at `hit` may end up to `back` bytes into a match.
ScanCandidate rare_start_at(std::string_view haystack, std::uint64_t start,
                            const std::uint8_t* hit, std::uint8_t back) {
  if (hit == nullptr) return ScanCandidate::none();
  const auto at = static_cast<std::uint64_t>(hit - bytes_of(haystack));
  const std::uint64_t from = at >= back ? at - back : 0;
  return ScanCandidate::possible_start(from > start ? from : start);
}

void append_field(std::string& out, const char* name, std::uint64_t value, bool first) {
  if (!first) out += ", ";
  out += name;
  out += ": ";
  out += std::to_string(value);
}

}  // namespace

ScanCandidate Prefilter::find_in(std::string_view haystack, std::uint64_t start,
                                 std::uint64_t end) const {
  if (start > end || end > haystack.size()) {
    fatal_internal_error("prefilter span " + std::to_string(start) + ".." + std::to_string(end) +
                         " outside a haystack of length " + std::to_string(haystack.size()));
  }
  return scanner_->find_in(haystack, start, end);
}

std::string Prefilter::debug() const {
  std::string out;
  scanner_->append_debug(out);
  return out;
}

std::string RareByteOffset::debug() const {
  return "RareByteOffset { max: " + std::to_string(max) + " }";
}

std::string RareByteOffsets::debug() const {
  std::string out = "RareByteOffsets { set: [";
  bool first = true;
  for (const RareByteOffset& offset : set) {
    if (offset.max == 0) continue;
    if (!first) out += ", ";
    first = false;
    out += offset.debug();
  }
  return out + "] }";
}

void StartBytesOne::append_debug(std::string& out) const {
  out += "StartBytesOne { ";
  append_field(out, "byte1", byte1_, true);
  out += " }";
}

ScanCandidate StartBytesOne::find_in(std::string_view haystack, std::uint64_t start,
                                     std::uint64_t end) const {
  const std::uint8_t* bytes = bytes_of(haystack);
  return start_at(haystack, bytesearch::memchr_fwd(byte1_, bytes + start, bytes + end));
}

void StartBytesTwo::append_debug(std::string& out) const {
  out += "StartBytesTwo { ";
  append_field(out, "byte1", byte1_, true);
  append_field(out, "byte2", byte2_, false);
  out += " }";
}

ScanCandidate StartBytesTwo::find_in(std::string_view haystack, std::uint64_t start,
                                     std::uint64_t end) const {
  const std::uint8_t* bytes = bytes_of(haystack);
  return start_at(haystack, bytesearch::memchr2_fwd(byte1_, byte2_, bytes + start, bytes + end));
}

void StartBytesThree::append_debug(std::string& out) const {
  out += "StartBytesThree { ";
  append_field(out, "byte1", byte1_, true);
  append_field(out, "byte2", byte2_, false);
  append_field(out, "byte3", byte3_, false);
  out += " }";
}

ScanCandidate StartBytesThree::find_in(std::string_view haystack, std::uint64_t start,
                                       std::uint64_t end) const {
  const std::uint8_t* bytes = bytes_of(haystack);
  return start_at(haystack, bytesearch::memchr3_fwd(byte1_, byte2_, byte3_, bytes + start, bytes + end));
}

void RareBytesOne::append_debug(std::string& out) const {
  out += "RareBytesOne { ";
  append_field(out, "byte1", byte1_, true);
  out += ", offset: " + offset_.debug() + " }";
}

ScanCandidate RareBytesOne::find_in(std::string_view haystack, std::uint64_t start,
                                    std::uint64_t end) const {
  const std::uint8_t* bytes = bytes_of(haystack);
  return rare_start_at(haystack, start, bytesearch::memchr_fwd(byte1_, bytes + start, bytes + end),
                       offset_.max);
}

void RareBytesTwo::append_debug(std::string& out) const {
  out += "RareBytesTwo { offsets: " + offsets_.debug();
  append_field(out, "byte1", byte1_, false);
  append_field(out, "byte2", byte2_, false);
  out += " }";
}

ScanCandidate RareBytesTwo::find_in(std::string_view haystack, std::uint64_t start,
                                    std::uint64_t end) const {
  const std::uint8_t* bytes = bytes_of(haystack);
  const std::uint8_t* hit = bytesearch::memchr2_fwd(byte1_, byte2_, bytes + start, bytes + end);
  return rare_start_at(haystack, start, hit, hit == nullptr ? 0 : offsets_.set[*hit].max);
}

void RareBytesThree::append_debug(std::string& out) const {
  out += "RareBytesThree { offsets: " + offsets_.debug();
  append_field(out, "byte1", byte1_, false);
  append_field(out, "byte2", byte2_, false);
  append_field(out, "byte3", byte3_, false);
  out += " }";
}

ScanCandidate RareBytesThree::find_in(std::string_view haystack, std::uint64_t start,
                                      std::uint64_t end) const {
  const std::uint8_t* bytes = bytes_of(haystack);
  const std::uint8_t* hit = bytesearch::memchr3_fwd(byte1_, byte2_, byte3_, bytes + start, bytes + end);
  return rare_start_at(haystack, start, hit, hit == nullptr ? 0 : offsets_.set[*hit].max);
}

void Packed::append_debug(std::string& out) const { out += "Packed(" + searcher_.debug() + ")"; }

ScanCandidate Packed::find_in(std::string_view haystack, std::uint64_t start,
                              std::uint64_t end) const {
  const std::optional<Match> m = searcher_.find_in(haystack, start, end);
  return m ? ScanCandidate::full_match(*m) : ScanCandidate::none();
}

void Memmem::append_debug(std::string& out) const {
  out += "Memmem(" + finder_.debug() + ")";
}

ScanCandidate Memmem::find_in(std::string_view haystack, std::uint64_t start,
                              std::uint64_t end) const {
  const std::uint64_t len = finder_.needle_len();
  if (end - start < len) return ScanCandidate::none();
  const std::optional<std::size_t> at = finder_.find(haystack.substr(start, end - start));
  if (!at) return ScanCandidate::none();
  return ScanCandidate::full_match(Match{0, start + *at, start + *at + len});
}

PrefilterBuilder::PrefilterBuilder(MatchKind kind) {
  if (kind == MatchKind::Standard) return;
  packed::Config config;
  config.match_kind = kind == MatchKind::LeftmostFirst ? packed::MatchKind::LeftmostFirst
                                                       : packed::MatchKind::LeftmostLongest;
  packed_.emplace(config);
}

void PrefilterBuilder::add(std::string_view pattern) {
  if (pattern.empty()) {
    enabled_ = false;
    return;
  }
  if (!enabled_) return;
  ++count_;

  const auto first = static_cast<std::uint8_t>(pattern[0]);
  if (start_.count <= 3 && !start_.set[first]) {
    start_.set[first] = true;
    ++start_.count;
    start_.rank_sum = static_cast<std::uint16_t>(start_.rank_sum + rank(first));
  }

  if (rare_.available) add_rare_bytes(pattern);

  ++single_.count;
  if (single_.count == 1) {
    single_.needle.emplace(pattern);
  } else {
    single_.needle.reset();
  }

  if (packed_) {
    packed_->add(pattern);
    // The packed builder's own count and shortest length: past its limit it
    // goes inert and empties its store, which then counts 0 patterns with
    // no shortest length.
    if (!packed_inert_ && packed_count_ >= packed::Builder::kMaxPatterns) {
      packed_inert_ = true;
      packed_count_ = 0;
      packed_min_len_ = UINT64_MAX;
    } else if (!packed_inert_) {
      ++packed_count_;
      if (pattern.size() < packed_min_len_) packed_min_len_ = pattern.size();
    }
  }
}

void PrefilterBuilder::add_rare_bytes(std::string_view pattern) {
  if (rare_.count > 3 || pattern.size() >= 256) {
    rare_.available = false;
    return;
  }
  auto rarest = static_cast<std::uint8_t>(pattern[0]);
  bool found = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(pattern[i]);
    RareByteOffset& offset = rare_.offsets.set[b];
    if (i > offset.max) offset.max = static_cast<std::uint8_t>(i);
    if (found) continue;
    if (rare_.set[b]) {
      found = true;
    } else if (rank(b) < rank(rarest)) {
      rarest = b;
    }
  }
  if (!found && !rare_.set[rarest]) {
    rare_.set[rarest] = true;
    ++rare_.count;
    rare_.rank_sum = static_cast<std::uint16_t>(rare_.rank_sum + rank(rarest));
  }
}

std::optional<Prefilter> PrefilterBuilder::start_candidate() const {
  if (start_.count > 3) return std::nullopt;
  std::uint8_t bytes[3];
  int n = 0;
  for (int b = 0; b < 256; ++b) {
    if (!start_.set[b]) continue;
    if (b > 127) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(b);
  }
  switch (n) {
    case 1: return Prefilter(std::make_shared<StartBytesOne>(bytes[0]), 0);
    case 2: return Prefilter(std::make_shared<StartBytesTwo>(bytes[0], bytes[1]), 0);
    case 3: return Prefilter(std::make_shared<StartBytesThree>(bytes[0], bytes[1], bytes[2]), 0);
    default: return std::nullopt;
  }
}

std::optional<Prefilter> PrefilterBuilder::rare_candidate() const {
  if (!rare_.available || rare_.count > 3) return std::nullopt;
  std::uint8_t bytes[3];
  int n = 0;
  for (int b = 0; b < 256; ++b) {
    if (rare_.set[b]) bytes[n++] = static_cast<std::uint8_t>(b);
  }
  const RareByteOffsets& offsets = rare_.offsets;
  switch (n) {
    case 1: return Prefilter(std::make_shared<RareBytesOne>(bytes[0], offsets.set[bytes[0]]), 0);
    case 2: return Prefilter(std::make_shared<RareBytesTwo>(offsets, bytes[0], bytes[1]), 0);
    case 3:
      return Prefilter(std::make_shared<RareBytesThree>(offsets, bytes[0], bytes[1], bytes[2]), 0);
    default: return std::nullopt;
  }
}

std::optional<Prefilter> PrefilterBuilder::build() const {
  if (!enabled_) return std::nullopt;
  if (single_.needle) {
    if (single_.count != 1) fatal_internal_error("a single needle needs exactly one pattern");
    const std::string& needle = *single_.needle;
    return Prefilter(std::make_shared<Memmem>(needle), needle.size());
  }

  std::optional<Prefilter> packed;
  std::uint64_t packed_count = UINT64_MAX;
  std::uint64_t packed_min_len = 0;
  if (packed_) {
    if (std::optional<packed::Searcher> searcher = packed_->build()) {
      const std::uint64_t memory = searcher->memory_usage();
      packed.emplace(std::make_shared<Packed>(std::move(*searcher)), memory);
    }
    packed_count = packed_count_;
    packed_min_len = packed_min_len_;
  }
  const bool packed_ok = packed_count <= 16 && packed_min_len >= 2;

  std::optional<Prefilter> start = start_candidate();
  std::optional<Prefilter> rare = rare_candidate();
  if (start && rare) {
    if (packed_ok && start_.count >= 3 && rare_.count >= 3) return packed;
    if (start_.count < rare_.count) return start;
    if (start_.rank_sum <= rare_.rank_sum + 50) return start;
    return rare;
  }
  if (start) return packed_ok && start_.count >= 3 ? packed : start;
  if (rare) return packed_ok && rare_.count >= 3 ? packed : rare;
  return packed;
}

}  // namespace zk::literal::aho_corasick
