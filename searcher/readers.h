// The inputs the line buffer is filled from, each under the transcoding
// reader: an open file, standard input and an in-memory byte slice. The fill
// loop exists once per reader kind (compiled in readers.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/encoding/transcoding_reader.h"
#include "searcher/line_buffer.h"

namespace zk::searcher {

// Reads a byte slice held in memory, from its start to its end.
class SliceReader {
 public:
  explicit SliceReader(std::string_view bytes) : bytes_(bytes) {}
  platform::Result<std::size_t, platform::IoError> read(std::span<char> buffer) {
    const std::size_t n = std::min(buffer.size(), bytes_.size());
    if (n > 0) std::memcpy(buffer.data(), bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
};

using FileTranscodingReader = encoding::TranscodingReader<platform::File>;
using StdinTranscodingReader = encoding::TranscodingReader<platform::StdinReader>;
using SliceTranscodingReader = encoding::TranscodingReader<SliceReader>;

// BufferedLineReader::fill over a file, standard input or a slice, each
// through its transcoding reader.
platform::Result<bool, platform::IoError> fill_from_file(LineBuffer& buffer, FileTranscodingReader& reader);
platform::Result<bool, platform::IoError> fill_from_stdin(LineBuffer& buffer, StdinTranscodingReader& reader);
platform::Result<bool, platform::IoError> fill_from_slice(LineBuffer& buffer, SliceTranscodingReader& reader);

}  // namespace zk::searcher
