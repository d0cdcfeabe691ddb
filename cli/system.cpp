// Both answers come from the platform layer; this file only decides.
#include "cli/system.h"

#include <cstdint>
#include <span>

#include "platform/descriptor.h"
#include "platform/process.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::cli {

// Says yes only for a regular file, a pipe or a socket. A terminal, a descriptor whose kind cannot
// be read and other kinds, such as the character device /dev/null, all count as not readable.
bool stdin_is_readable() {
  if (platform::descriptor_is_terminal(platform::kStdinDescriptor)) return false;
  auto kind = platform::descriptor_kind(platform::kStdinDescriptor);
  if (!kind.ok()) return false;
  switch (kind.value()) {
    case platform::DescriptorKind::Regular:
    case platform::DescriptorKind::Fifo:
    case platform::DescriptorKind::Socket: return true;
    default: return false;
  }
}

std::optional<std::string> system_hostname() {
  auto name = platform::host_name();
  if (!name.ok()) return std::nullopt;
  const std::string& bytes = name.value();
  // A name that is not UTF-8 is dropped, not repaired, so callers see the same empty result as for
  // a failed query.
  if (!regex::syntax::utf8::is_valid_utf8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) {
    return std::nullopt;
  }
  // `bytes` refers into `name`, so the move has to come after the check.
  return std::move(name).value();
}

}  // namespace zk::cli
