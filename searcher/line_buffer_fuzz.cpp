// Fuzz target: the line buffer's fill against the brute-force reference.
// Input: a policy byte, a capacity byte, a read-size byte, then the input;
// the windows, consumed in random amounts, must add up to the reference, each
// end at a terminator except at the end of the data, and the first binary
// byte's offset must be the reference's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/testing/chunked_reader.h"
#include "searcher/line_buffer.h"
#include "searcher/testing/line_buffer_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::searcher;
  if (size < 3) return 0;
  const std::uint8_t selector = data[0];
  const std::uint64_t capacity = data[1] % 2 == 0 ? data[1] : 65536;
  const std::size_t max_read = data[2];
  const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::uint8_t line_term = selector & 0x10 ? 0 : '\n';
  const std::uint8_t binary_byte = selector & 0x20 ? '\n' : 0;
  BinaryPolicy policy = BinaryPolicy::none();
  if (selector % 3 == 1) policy = BinaryPolicy::quit(binary_byte);
  if (selector % 3 == 2) policy = BinaryPolicy::convert(binary_byte);

  LineBuffer buffer(capacity, BufferGrowth::unbounded(), policy, line_term);
  zk::platform::testing::ChunkedReader reader(input, max_read, selector);
  const bool partial = selector & 0x40;
  if (!testing::check_against_reference(buffer, reader, testing::expected_lines(input, policy, line_term), partial,
                                        size)
           .empty()) {
    std::abort();
  }
  return 0;
}
