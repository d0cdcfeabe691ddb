// Printed paths: the separator byte applied to the path's bytes.
#include "printer/printable_path.h"

namespace zk::printer {

PrintablePath& PrintablePath::with_separator(std::optional<std::uint8_t> separator) {
  if (!separator) return *this;
  for (char& c : bytes_) {
    if (c == '/') c = static_cast<char>(*separator);
  }
  return *this;
}

}  // namespace zk::printer
