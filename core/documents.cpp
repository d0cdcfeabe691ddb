#include "core/documents.h"

#include "core/flags/doc/version.h"

namespace zk::core {
namespace {

platform::Error not_built(const char* what) { return platform::Error(std::string(what) + " is not built yet"); }

}  // namespace

platform::Result<SpecialText, platform::Error> special_mode_text(flags::SpecialMode mode) {
  switch (mode) {
    case flags::SpecialMode::HelpShort: return platform::make_err(not_built("the short help"));
    case flags::SpecialMode::HelpLong: return platform::make_err(not_built("the long help"));
    case flags::SpecialMode::VersionShort: return SpecialText{flags::doc::render_short_version(), 0};
    case flags::SpecialMode::VersionLong: return platform::make_err(not_built("the long version"));
    case flags::SpecialMode::VersionPCRE2: {
      flags::doc::Pcre2Version notice = flags::doc::render_pcre2_version();
      return SpecialText{std::move(notice.text), notice.available ? 0u : 1u};
    }
  }
  platform::fatal_internal_error("special mode out of range");
}

platform::Result<unsigned, platform::Error> run_generate(flags::GenerateMode mode) {
  switch (mode) {
    case flags::GenerateMode::Man: return platform::make_err(not_built("the manual page"));
    case flags::GenerateMode::CompleteBash: return platform::make_err(not_built("the bash completion script"));
    case flags::GenerateMode::CompleteZsh: return platform::make_err(not_built("the zsh completion script"));
    case flags::GenerateMode::CompleteFish: return platform::make_err(not_built("the fish completion script"));
    case flags::GenerateMode::CompletePowerShell:
      return platform::make_err(not_built("the PowerShell completion script"));
  }
  platform::fatal_internal_error("generate mode out of range");
}

}  // namespace zk::core
