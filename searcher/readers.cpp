/*
 * Each call wraps the caller's reader and buffer in a temporary BufferedLineReader for one fill,
 * so progress between calls must live in those two objects.
 */
#include "searcher/readers.h"

namespace zk::searcher {

platform::Result<bool, platform::IoError> fill_from_file(LineBuffer& buffer, FileTranscodingReader& reader) {
  return BufferedLineReader<FileTranscodingReader>(reader, buffer).fill();
}

platform::Result<bool, platform::IoError> fill_from_stdin(LineBuffer& buffer, StdinTranscodingReader& reader) {
  return BufferedLineReader<StdinTranscodingReader>(reader, buffer).fill();
}

// SliceReader drops the bytes it hands out, so once the slice is used up its reads return 0.
platform::Result<bool, platform::IoError> fill_from_slice(LineBuffer& buffer, SliceTranscodingReader& reader) {
  return BufferedLineReader<SliceTranscodingReader>(reader, buffer).fill();
}

}  // namespace zk::searcher
