// Whole-buffer printing under the standard-output lock.
#include "printer/print_buffer_writer.h"

#include <mutex>
#include <utility>

#include "platform/descriptor.h"
#include "platform/output_lock.h"

namespace zk::printer {

// Sends finished buffers to a descriptor, standard output by default, holding one lock across the
// separator and the bytes that follow it.
PrintBufferWriter::PrintBufferWriter(ColorChoice choice)
    : PrintBufferWriter(platform::kStdoutDescriptor, choice) {}

PrintBufferWriter::PrintBufferWriter(int descriptor, ColorChoice choice)
    : descriptor_(descriptor), writes_ansi_(color_choice_writes_ansi(choice)) {}

// Takes no lock, while print reads the separator under one, so it must finish before other threads
// start printing.
void PrintBufferWriter::set_separator(std::optional<std::string> separator) {
  separator_ = std::move(separator);
}

PrintBuffer PrintBufferWriter::buffer() const { return writes_ansi_ ? PrintBuffer::ansi() : PrintBuffer::plain(); }

platform::Result<void, platform::IoError> PrintBufferWriter::print(const PrintBuffer& buffer) {
  if (buffer.size() == 0) return {};
  const std::lock_guard<std::mutex> lock(platform::stdout_lock());
  if (separator_.has_value() && printed_) {
    auto written = platform::write_all_to_descriptor(descriptor_, byte_span(*separator_));
    if (written.ok()) written = platform::write_all_to_descriptor(descriptor_, byte_span("\n"));
    if (!written.ok()) return written;
  }
  auto written = platform::write_all_to_descriptor(descriptor_, buffer.bytes());
  if (!written.ok()) return written;
  // Set only after the whole buffer is written. With "--" set, a failed first buffer therefore
  // leaves the next one without a separator.
  printed_ = true;
  return {};
}

}  // namespace zk::printer
