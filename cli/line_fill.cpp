// The line buffer's fill, compiled for the child-process readers.
#include "cli/line_fill.h"

namespace zk::cli {

// Instantiates the line buffer's fill loop for command output and for decompression readers, so
// callers can use plain functions. Each call wraps the caller's buffer and reader in a temporary.
platform::Result<bool, platform::IoError> fill_from_command_reader(searcher::LineBuffer& buffer,
                                                                   CommandTranscodingReader& reader) {
  return searcher::BufferedLineReader<CommandTranscodingReader>(reader, buffer).fill();
}

platform::Result<bool, platform::IoError> fill_from_decompression_reader(searcher::LineBuffer& buffer,
                                                                         DecompressionTranscodingReader& reader) {
  // The wrapper is gone after each call, so successive fills must be given the same buffer and
  // reader to continue the input.
  return searcher::BufferedLineReader<DecompressionTranscodingReader>(reader, buffer).fill();
}

}  // namespace zk::cli
