// Rabin-Karp over the pattern store: patterns fingerprinted over the shortest
// length and filed into 64 buckets in priority order; a search rolls the
// fingerprint along the span and verifies the bucket's patterns in order.
#include "literal/packed/rabinkarp.h"

namespace zk::literal::packed {

RabinKarp::RabinKarp(std::shared_ptr<const Patterns> patterns) : patterns_(std::move(patterns)) {
  if (patterns_->len() < 1) fatal_internal_error("assertion failed: patterns.len() >= 1");
  hash_len_ = patterns_->minimum_len();
  if (hash_len_ < 1) fatal_internal_error("assertion failed: hash_len >= 1");
  // Doubling instead of shifting: the power wraps to 0 past 2^63, where a
  // shift by 64 or more would be undefined.
  hash_2pow_ = hash_len_ - 1 < 64 ? std::uint64_t{1} << (hash_len_ - 1) : 0;
  for (PatternID id : patterns_->order()) {
    const std::uint64_t h = hash(reinterpret_cast<const std::uint8_t*>(patterns_->get(id).data()));
    buckets_[h % kBuckets].push_back(Entry{h, id});
  }
}

std::uint64_t RabinKarp::hash(const std::uint8_t* bytes) const {
  std::uint64_t h = 0;
  for (std::uint64_t i = 0; i < hash_len_; ++i) h = 2 * h + bytes[i];
  return h;
}

std::optional<util::Match> RabinKarp::find_at(const std::uint8_t* haystack,
                                                      std::size_t haystack_len,
                                                      std::size_t at) const {
  if (at > haystack_len || haystack_len - at < hash_len_) return std::nullopt;
  std::uint64_t h = hash(haystack + at);
  for (;;) {
    for (const Entry& entry : buckets_[h % kBuckets]) {
      if (entry.hash != h) continue;
      const std::string& p = patterns_->get(entry.pattern);
      if (haystack_len - at >= p.size() &&
          bytes_equal(reinterpret_cast<const std::uint8_t*>(p.data()), haystack + at, p.size())) {
        return util::Match{entry.pattern, at, at + p.size()};
      }
    }
    if (at + hash_len_ >= haystack_len) return std::nullopt;
    h = (h - hash_2pow_ * haystack[at]) * 2 + haystack[at + hash_len_];
    ++at;
  }
}

std::uint64_t RabinKarp::memory_usage() const {
  std::uint64_t entries = 0;
  for (const auto& bucket : buckets_) entries += bucket.size();
  return kBuckets * sizeof(std::vector<Entry>) + entries * sizeof(Entry);
}

std::string RabinKarp::debug() const {
  std::string out = "RabinKarp { patterns: " + patterns_->debug() + ", buckets: [";
  for (std::size_t b = 0; b < kBuckets; ++b) {
    if (b > 0) out += ", ";
    out += "[";
    for (std::size_t i = 0; i < buckets_[b].size(); ++i) {
      if (i > 0) out += ", ";
      out += "(" + std::to_string(buckets_[b][i].hash) + ", " +
             std::to_string(buckets_[b][i].pattern) + ")";
    }
    out += "]";
  }
  out += "], hash_len: " + std::to_string(hash_len_);
  out += ", hash_2pow: " + std::to_string(hash_2pow_) + " }";
  return out;
}

}  // namespace zk::literal::packed
