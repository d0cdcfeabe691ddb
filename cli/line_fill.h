// The line buffer filled from child processes: a command's output and a
// decompression reader, each under the transcoding reader. The fill loop is
// the line buffer's own; this only compiles it once per reader kind.
#pragma once

#include "cli/command_reader.h"
#include "cli/decompression.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/encoding/transcoding_reader.h"
#include "searcher/line_buffer.h"

namespace zk::cli {

using CommandTranscodingReader = searcher::encoding::TranscodingReader<CommandReader>;
using DecompressionTranscodingReader = searcher::encoding::TranscodingReader<DecompressionReader>;

// BufferedLineReader::fill over a command's output.
platform::Result<bool, platform::IoError> fill_from_command_reader(searcher::LineBuffer& buffer,
                                                                   CommandTranscodingReader& reader);

// BufferedLineReader::fill over a decompression reader.
platform::Result<bool, platform::IoError> fill_from_decompression_reader(searcher::LineBuffer& buffer,
                                                                         DecompressionTranscodingReader& reader);

}  // namespace zk::cli
