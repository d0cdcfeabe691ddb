// Printed paths: the separator byte applied to the path's bytes, and the
// link form computed on demand.
#include "printer/printable_path.h"

namespace zk::printer {

PrintablePath& PrintablePath::with_separator(std::optional<std::uint8_t> separator) {
  if (!separator) return *this;
  for (char& c : bytes_) {
    if (c == '/') c = static_cast<char>(*separator);
  }
  return *this;
}

const HyperlinkPath* PrintablePath::as_hyperlink() const {
  if (!hyperlink_computed_) {
    hyperlink_path_ = HyperlinkPath::from_path(source_path_);
    hyperlink_computed_ = true;
  }
  return hyperlink_path_ ? &*hyperlink_path_ : nullptr;
}

}  // namespace zk::printer
