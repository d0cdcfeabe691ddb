// Maps each special mode and each --generate kind to its renderer; the
// generated text is printed through the same document printer as the
// help, with trailing whitespace trimmed and one newline added.

#include "core/documents.h"

#include "core/flags/complete/complete.h"
#include "core/flags/doc/help.h"
#include "core/flags/doc/man.h"
#include "core/flags/doc/version.h"
#include "core/run.h"
#include "platform/fatal.h"

namespace zk::core {

// Pairs the rendered text with the exit code to end on. Nothing is printed here; that is left to
// the caller.
SpecialText special_mode_text(flags::SpecialMode mode) {
  switch (mode) {
    case flags::SpecialMode::HelpShort: return {flags::doc::render_short_help(), 0};
    case flags::SpecialMode::HelpLong: return {flags::doc::render_long_help(), 0};
    case flags::SpecialMode::VersionShort: return {flags::doc::render_short_version(), 0};
    case flags::SpecialMode::VersionLong: return {flags::doc::render_long_version(), 0};
    case flags::SpecialMode::VersionPCRE2: {
      // The only case that can give a nonzero code. The notice has text either way, and the code
      // becomes 1 when PCRE2 is not available, so a script can test for it.
      flags::doc::Pcre2Version notice = flags::doc::render_pcre2_version();
      return {std::move(notice.text), notice.available ? 0u : 1u};
    }
  }
  platform::fatal_internal_error("special mode out of range");
}

// Only renders the text; run_generate prints it. A new kind needs its own case here, or it ends in
// the fatal error.
std::string generated_text(flags::GenerateMode mode) {
  switch (mode) {
    case flags::GenerateMode::Man: return flags::doc::render_man_page();
    case flags::GenerateMode::CompleteBash: return flags::complete::render_bash_completion();
    case flags::GenerateMode::CompleteZsh: return flags::complete::render_zsh_completion();
    case flags::GenerateMode::CompleteFish: return flags::complete::render_fish_completion();
    case flags::GenerateMode::CompletePowerShell: return flags::complete::render_powershell_completion();
  }
  platform::fatal_internal_error("generate mode out of range");
}

// The exit code is 0 once the text has been printed. A failure to print is returned as the error,
// not as a code.
platform::Result<unsigned, platform::Error> run_generate(flags::GenerateMode mode) {
  auto printed = print_document(generated_text(mode));
  if (!printed.ok()) return std::move(printed).take_error();
  return 0u;
}

}  // namespace zk::core
