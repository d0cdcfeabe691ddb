// The writer of the parallel search: hands out empty print buffers and
// prints whole ones to standard output.
//
// Each walker thread collects one file's output in its own `PrintBuffer`
// and gives it to `print`, which writes it with one hold of the
// standard-output lock, so the output of two files never interleaves. With
// a separator set, every printed buffer but the first one is preceded by
// the separator and "\n"; an empty buffer prints nothing and does not count
// as printed, so the separator only ever stands between real output. Shared
// by all walker threads; the record of what was printed is guarded by the
// standard-output lock.
#pragma once

#include <optional>
#include <string>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color.h"
#include "printer/print_buffer.h"

namespace zk::printer {

class PrintBufferWriter {
 public:
  // A writer to standard output whose buffers follow `choice`.
  explicit PrintBufferWriter(ColorChoice choice);
  // The same writer over another descriptor, which it does not own (tests).
  PrintBufferWriter(int descriptor, ColorChoice choice);

  PrintBufferWriter(const PrintBufferWriter&) = delete;
  PrintBufferWriter& operator=(const PrintBufferWriter&) = delete;

  // Sets (or, with nothing, clears) the bytes printed between two buffers.
  // Called before any buffer is printed.
  void set_separator(std::optional<std::string> separator);

  // An empty buffer of the kind the colour choice calls for: ANSI sequences
  // when the choice writes them (`color_choice_writes_ansi`, decided when
  // the writer was made), plain bytes otherwise.
  PrintBuffer buffer() const;

  // Whether the buffers handed out write ANSI sequences.
  bool writes_ansi() const { return writes_ansi_; }

  // Prints `buffer` whole under the standard-output lock: nothing for an
  // empty buffer; else the separator and "\n" when one is set and a buffer
  // was printed before, then the buffer's bytes. Safe from any thread. A
  // failed write is the error, and the buffer does not count as printed.
  platform::Result<void, platform::IoError> print(const PrintBuffer& buffer);

 private:
  int descriptor_;
  bool writes_ansi_;
  std::optional<std::string> separator_;  // a byte string
  // Whether some buffer has been printed; guarded by the standard-output lock.
  bool printed_ = false;
};

}  // namespace zk::printer
