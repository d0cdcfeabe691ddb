// The switches are plain atomics; a message is assembled first so that it
// reaches standard error in one write.
#include "cli/messages.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "platform/descriptor.h"
#include "platform/output_lock.h"
#include "platform/process.h"

namespace zk::cli {
namespace {

// Holds the process-wide message switches and writes messages to standard error. Print_message
// checks the first switch and passes the text to write_message, which ignores the switches and
// ends the process if the write fails. The other two flags are only stored here for callers to
// consult.
std::atomic<bool> messages_switch{false};
std::atomic<bool> ignore_messages_switch{false};
std::atomic<bool> errored_flag{false};

}  // namespace

bool messages_enabled() { return messages_switch.load(); }
void set_messages_enabled(bool enabled) { messages_switch.store(enabled, std::memory_order_seq_cst); }

bool ignore_messages_enabled() { return ignore_messages_switch.load(); }
void set_ignore_messages_enabled(bool enabled) { ignore_messages_switch.store(enabled, std::memory_order_seq_cst); }

bool errored() { return errored_flag.load(); }
void set_errored() { errored_flag.store(true, std::memory_order_seq_cst); }

void write_message(std::string_view text) {
  std::string line;
  // Five extra bytes cover the four of "zk: " and the newline: "a: b" becomes 9 bytes.
  line.reserve(text.size() + 5);
  line += "zk: ";
  line += text;
  line += '\n';
  // Taken after the line is assembled, so the locks are not held while memory is allocated.
  const platform::MessageLock lock;
  auto written = platform::write_all_to_descriptor(
      platform::kStderrDescriptor, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  if (!written.ok()) exit_after_failed_message(written.error());
}

void print_message(std::string_view text) {
  if (messages_enabled()) write_message(text);
}

void exit_after_failed_message(const platform::IoError& error) {
  platform::exit_process(error.kind() == platform::IoErrorKind::BrokenPipe ? 0 : 2);
}

}  // namespace zk::cli
