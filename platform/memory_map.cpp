/*
 * Maps the leading bytes of an open file and hands the range to a MemoryMap, whose null data
 * pointer marks it as owning nothing. Move assignment and the destructor both unmap through the
 * same release step.
 */
#include "platform/memory_map.h"

#include <sys/mman.h>

namespace zk::platform {

std::optional<MemoryMap> MemoryMap::map_read_only(const File& file, std::uint64_t length) {
  if (length == 0 || file.descriptor() < 0 || length > SIZE_MAX) return std::nullopt;
  void* data = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
  if (data == MAP_FAILED) return std::nullopt;
  return MemoryMap(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

MemoryMap& MemoryMap::operator=(MemoryMap&& other) noexcept {
  if (this != &other) {
    // Unmaps the old range before its address is overwritten.
    release();
    data_ = other.data_;
    length_ = other.length_;
    other.data_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

MemoryMap::~MemoryMap() { release(); }

void MemoryMap::release() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), length_);
  data_ = nullptr;
  length_ = 0;
}

}  // namespace zk::platform
