// The condensed help (-h) and the long help (--help), both generated from
// the flag table into a fixed template: one placeholder per help section,
// filled with the section's flags in table order.
#pragma once

#include <string>

#include "core/flags/flag.h"

namespace zk::core::flags::doc {

// The project's home page, named in the help and the manual page.
inline constexpr std::string_view kHomePage = "https://example.org/zarnok";

// The condensed help: every flag's names and summary, the summaries of all
// sections starting at the same column.
std::string render_short_help();

// The long help: every flag's names and long description, wrapped.
std::string render_long_help();

// Appends `flag`'s long-help entry to `out`: its name line, then its
// description as paragraphs indented by eight spaces (examples by twelve),
// without a newline after the last.
void render_flag_long_help(const Flag &flag, std::string &out);

// `template_text` with its version placeholder and section placeholders
// replaced (`sections` in category order; an empty section is left alone).
std::string fill_template(std::string_view template_text, const std::string (&sections)[7]);

}  // namespace zk::core::flags::doc
