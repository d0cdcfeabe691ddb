// Starting and ending the terminal hyperlink around a printed path or line
// prefix.
//
// A link is rendered from the shared hyperlink settings and the values of
// one link (the link form of the path, an optional line and column) into a
// scratch buffer reused from link to link. `begin` answers whether a link
// was started, and `end` closes one only when `begin` said so, so the
// writer's link sequences always pair up. No link is started for an empty
// template, a writer that does not write ANSI, or a path without a link
// form; the printers then print the path alone. The link form of a path is
// resolved only once a link could actually be written, so output without
// links never touches the file system for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color_writer.h"
#include "printer/hyperlink.h"
#include "printer/printable_path.h"

namespace zk::printer {

// Per printer or per file sink; owned by one thread.
class HyperlinkWriter {
 public:
  explicit HyperlinkWriter(HyperlinkSettings settings) : settings_(std::move(settings)) {}

  const HyperlinkSettings& settings() const { return settings_; }

  // Whether `writer` would take a link at all: a template is set and the
  // writer writes ANSI sequences.
  template <ColorWriter W>
  bool can_link(const W& writer) const {
    return !settings_.format().is_empty() && writer.writes_ansi();
  }

  // Starts the link of `values` on `writer` when it can take one; true when
  // a link was started. A write error of the writer is returned.
  template <ColorWriter W>
  platform::Result<bool, platform::IoError> begin(const HyperlinkValues& values, W& writer) {
    if (!can_link(writer)) return false;
    settings_.render(values, scratch_);
    if (auto started = writer.begin_hyperlink(byte_span(scratch_)); !started.ok()) {
      return std::move(started).take_error();
    }
    return true;
  }

  // Starts the link of `path` at `line` and `column`: as `begin`, with the
  // path's link form, which is asked for only when a link can be written.
  template <ColorWriter W>
  platform::Result<bool, platform::IoError> begin_for_path(const PrintablePath& path,
                                                           std::optional<std::uint64_t> line,
                                                           std::optional<std::uint64_t> column, W& writer) {
    if (!can_link(writer)) return false;
    const HyperlinkPath* link_path = path.as_hyperlink();
    if (link_path == nullptr) return false;
    return begin(HyperlinkValues{*link_path, line, column}, writer);
  }

  // Ends the link `begin` started, when it started one.
  template <ColorWriter W>
  platform::Result<void, platform::IoError> end(bool started, W& writer) {
    if (!started) return {};
    return writer.end_hyperlink();
  }

 private:
  HyperlinkSettings settings_;
  std::string scratch_;
};

}  // namespace zk::printer
