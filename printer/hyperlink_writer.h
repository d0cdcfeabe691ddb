// Starting and ending the terminal hyperlink around a printed path or line
// prefix.
//
// A link is rendered from the shared hyperlink settings and the values of
// one link (the path, an optional line and column). `begin` answers whether
// a link was started, and `end` closes one only when `begin` said so, so
// the writer's link sequences always pair up. No link is started for an
// empty template or a writer that does not write ANSI; rendering link paths
// is not available yet, so `begin` starts none in every case for now and
// the printers print the path alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color_writer.h"
#include "printer/hyperlink.h"

namespace zk::printer {

// What one link is rendered from.
struct HyperlinkValues {
  // The path the link points at, as given to the printer.
  std::string_view path;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
};

class HyperlinkWriter {
 public:
  explicit HyperlinkWriter(HyperlinkSettings settings) : settings_(std::move(settings)) {}

  const HyperlinkSettings& settings() const { return settings_; }

  // Starts a link on `writer` when one can be made; true when one was.
  template <ColorWriter W>
  platform::Result<bool, platform::IoError> begin(const HyperlinkValues& values, W& writer) {
    (void)values;
    if (settings_.format().is_empty() || !writer.writes_ansi()) return false;
    // Link paths are not rendered yet: no link.
    return false;
  }

  // Ends the link `begin` started, when it started one.
  template <ColorWriter W>
  platform::Result<void, platform::IoError> end(bool started, W& writer) {
    if (!started) return {};
    return writer.end_hyperlink();
  }

 private:
  HyperlinkSettings settings_;
};

}  // namespace zk::printer
