// Test support: building serialised DFA bytes by hand. `ByteWriter` appends
// little-endian words and raw bytes; `AlignedBytes` holds a copy at a chosen
// distance from an 8-aligned address, so a test decides exactly which
// alignment the loader sees, with nothing addressable after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

namespace zk::regex::dfa::testing {

class ByteWriter {
 public:
  ByteWriter& u32(std::uint32_t word) {
    std::uint8_t raw[4];
    std::memcpy(raw, &word, 4);
    bytes_.insert(bytes_.end(), raw, raw + 4);
    return *this;
  }
  ByteWriter& u16(std::uint16_t half) {
    std::uint8_t raw[2];
    std::memcpy(raw, &half, 2);
    bytes_.insert(bytes_.end(), raw, raw + 2);
    return *this;
  }
  ByteWriter& u8(std::uint8_t byte) {
    bytes_.push_back(byte);
    return *this;
  }
  ByteWriter& fill(std::size_t len, std::uint8_t byte) {
    bytes_.insert(bytes_.end(), len, byte);
    return *this;
  }
  ByteWriter& raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // `text` then NUL bytes up to the next multiple of 4 (at least one NUL
  // unless the length already is one).
  ByteWriter& label(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
  }
  // A complete header: label, endianness mark, version 2, unused, flags.
  ByteWriter& header(std::string_view text, std::uint32_t flags = 0) {
    return label(text).u32(0xFEFF).u32(2).u32(0).u32(flags);
  }
  // Overwrites the word at byte `offset`.
  ByteWriter& put_u32(std::size_t offset, std::uint32_t word) {
    std::memcpy(bytes_.data() + offset, &word, 4);
    return *this;
  }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A copy of some bytes starting `misalign` bytes after an 8-aligned address,
// in an allocation that ends exactly where the bytes do, so the address
// sanitizer reports any read past them.
class AlignedBytes {
 public:
  explicit AlignedBytes(std::span<const std::uint8_t> bytes, std::size_t misalign = 0)
      : storage_(static_cast<std::uint8_t*>(::operator new(misalign + bytes.size(), std::align_val_t{8}))),
        misalign_(misalign),
        len_(bytes.size()) {
    if (!bytes.empty()) std::memcpy(storage_.get() + misalign_, bytes.data(), bytes.size());
  }
  std::span<const std::uint8_t> span() const { return {storage_.get() + misalign_, len_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{8}); }
  };
  std::unique_ptr<std::uint8_t, Free> storage_;
  std::size_t misalign_;
  std::size_t len_;
};

}  // namespace zk::regex::dfa::testing
