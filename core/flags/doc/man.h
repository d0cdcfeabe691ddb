// The manual page: a fixed roff template (man macros) whose section
// placeholders are filled with every flag's entry, its long description
// passed through as roff after its flag references are expanded.
#pragma once

#include <string>

#include "core/flags/flag.h"

namespace zk::core::flags::doc {

// The whole manual page.
std::string render_man_page();

// Appends `flag`'s entry to `out`: its names in bold with the placeholder in
// italics, then its description inside ".RS 4" and ".RE".
void render_flag_man_entry(const Flag &flag, std::string &out);

}  // namespace zk::core::flags::doc
