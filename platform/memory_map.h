// Read-only memory maps of whole files.
//
// A map is a private, read-only view of a file from offset 0 at a given
// length, released when the value is destroyed. Making one never reports an
// error: any failure (and a zero length, which has no map) gives no map, and
// the caller reads the file instead. A mapped file that shrinks while it is
// mapped makes reads past its new end raise SIGBUS.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file.h"

namespace zk::platform {

// Owns one mapping; movable, not copyable.
class MemoryMap {
 public:
  // The first `length` bytes of `file` mapped read-only, or none when the
  // length is 0 or the system refuses.
  static std::optional<MemoryMap> map_read_only(const File& file, std::uint64_t length);

  MemoryMap(MemoryMap&& other) noexcept : data_(other.data_), length_(other.length_) {
    other.data_ = nullptr;
    other.length_ = 0;
  }
  MemoryMap& operator=(MemoryMap&& other) noexcept;
  MemoryMap(const MemoryMap&) = delete;
  MemoryMap& operator=(const MemoryMap&) = delete;
  ~MemoryMap();

  // The mapped bytes.
  std::string_view bytes() const { return std::string_view(data_, length_); }

 private:
  MemoryMap(const char* data, std::size_t length) : data_(data), length_(length) {}
  void release();

  const char* data_;
  std::size_t length_;
};

}  // namespace zk::platform
