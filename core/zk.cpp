// The process entry of zk: makes a write to a closed pipe fail with an error
// instead of a signal, records the arguments as the kernel passed them, and
// returns what the program's main returns.
#include "core/main.h"
#include "platform/descriptor.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  zk::platform::ignore_broken_pipe_signal();
  zk::platform::record_program_arguments(argc, argv);
  return static_cast<int>(zk::core::main());
}
