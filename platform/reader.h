// The byte reader: anything that fills a buffer from a stream.
//
// A read writes at most `buffer.size()` bytes and answers how many it wrote,
// 0 only at the end of input (or for an empty buffer), or an I/O error.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::platform {

template <typename R>
concept ByteReader = requires(R& reader, std::span<char> buffer) {
  { reader.read(buffer) } -> std::same_as<Result<std::size_t, IoError>>;
};

}  // namespace zk::platform
