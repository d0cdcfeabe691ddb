// Raw writes on file descriptors, what a descriptor refers to, pipes, and
// the broken-pipe signal (reads are `read_retrying` of file.h).
//
// Each write is one system call, retried while it is interrupted
// (EINTR), so callers never see the Interrupted kind from here. A write to a
// pipe whose reader has gone fails with the BrokenPipe kind once the
// broken-pipe signal is ignored (`ignore_broken_pipe_signal`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::platform {

// The descriptors of the standard streams.
inline constexpr int kStdinDescriptor = 0;
inline constexpr int kStdoutDescriptor = 1;
inline constexpr int kStderrDescriptor = 2;

// What a descriptor refers to, as its metadata says.
enum class DescriptorKind : std::uint8_t {
  Regular,
  Directory,
  Fifo,
  Socket,
  CharacterDevice,
  BlockDevice,
  SymbolicLink,
  Other,
};

// Writes some of `bytes` to `descriptor` in one call; returns how many were
// accepted (at least 1 for a non-empty slice, unless the system says 0).
Result<std::size_t, IoError> write_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes);

// Writes all of `bytes`, retrying short writes; a write that accepts nothing
// fails with WriteZero.
Result<void, IoError> write_all_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes);

// Whether `descriptor` is a terminal.
bool descriptor_is_terminal(int descriptor);

// The kind of file `descriptor` refers to, from its metadata.
Result<DescriptorKind, IoError> descriptor_kind(int descriptor);

// The two ends of a pipe, both close-on-exec.
struct PipeDescriptors {
  int read_end;
  int write_end;
};

// Makes a pipe.
Result<PipeDescriptors, IoError> make_pipe();

// Closes a descriptor; errors are ignored (the descriptor is gone either way).
void close_descriptor(int descriptor);

// Makes writes to a pipe without reader fail with BrokenPipe instead of
// ending the process.
void ignore_broken_pipe_signal();

}  // namespace zk::platform
