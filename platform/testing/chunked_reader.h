// Test readers: a byte string read in pieces of random length, and a reader
// that fails after delivering some bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::platform::testing {

// Delivers `data` in reads of 1 to `max_read` bytes (never more than asked),
// chosen by `seed`; a `max_read` of 0 means as much as asked.
class ChunkedReader {
 public:
  ChunkedReader(std::string_view data, std::size_t max_read, std::uint64_t seed)
      : data_(data), max_read_(max_read), rng_(seed) {}

  Result<std::size_t, IoError> read(std::span<char> buffer) {
    std::size_t n = std::min(buffer.size(), data_.size() - pos_);
    if (max_read_ > 0 && n > 0) {
      n = std::min(n, std::uniform_int_distribution<std::size_t>(1, max_read_)(rng_));
    }
    if (n > 0) std::memcpy(buffer.data(), data_.data() + pos_, n);
    pos_ += n;
    ++reads_;
    return n;
  }
  std::size_t reads() const { return reads_; }

 private:
  std::string_view data_;
  std::size_t max_read_;
  std::mt19937_64 rng_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
};

// Delivers `data` in one read, then fails with `error`.
class FailingReader {
 public:
  FailingReader(std::string_view data, IoError error) : data_(data), error_(std::move(error)) {}

  Result<std::size_t, IoError> read(std::span<char> buffer) {
    if (done_) return make_err(error_);
    const std::size_t n = std::min(buffer.size(), data_.size());
    std::memcpy(buffer.data(), data_.data(), n);
    done_ = true;
    return n;
  }

 private:
  std::string_view data_;
  IoError error_;
  bool done_ = false;
};

}  // namespace zk::platform::testing
