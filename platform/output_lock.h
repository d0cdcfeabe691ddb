// The process-wide locks of the standard streams.
//
// Whoever writes standard output holds `stdout_lock` for that write (the
// printers for each whole buffer, the special modes for their one text);
// whoever writes a message or a log record to standard error holds
// `stdout_lock` and then `stderr_lock` for that one message, so a message
// never lands inside a piece of output. The order is always standard output
// first; neither lock is held across a search. `stdin_lock` is held while
// one reader consumes standard input whole (pattern lists).
#pragma once

#include <mutex>

namespace zk::platform {

// The lock of standard output; taken first.
std::mutex& stdout_lock();
// The lock of standard error; taken after `stdout_lock`.
std::mutex& stderr_lock();
// The lock of standard input.
std::mutex& stdin_lock();

// Holds both output locks, in their order, for one message.
class MessageLock {
 public:
  MessageLock() : stdout_guard_(stdout_lock()), stderr_guard_(stderr_lock()) {}
  MessageLock(const MessageLock&) = delete;
  MessageLock& operator=(const MessageLock&) = delete;

 private:
  std::lock_guard<std::mutex> stdout_guard_;
  std::lock_guard<std::mutex> stderr_guard_;
};

}  // namespace zk::platform
