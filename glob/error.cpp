// Display and debug texts of glob errors.
#include "glob/error.h"

#include "glob/pattern.h"

namespace zk::glob {

namespace {

// Gives the enumerator's own spelling for debug(). The switch has no default, so a compiler can
// warn when a new tag lacks a case; "?" is reached only by a value outside the enumerators.
std::string_view tag_name(GlobErrorTag tag) {
  switch (tag) {
    case GlobErrorTag::InvalidRecursive: return "InvalidRecursive";
    case GlobErrorTag::UnclosedClass: return "UnclosedClass";
    case GlobErrorTag::InvalidRange: return "InvalidRange";
    case GlobErrorTag::UnopenedAlternates: return "UnopenedAlternates";
    case GlobErrorTag::UnclosedAlternates: return "UnclosedAlternates";
    case GlobErrorTag::NestedAlternates: return "NestedAlternates";
    case GlobErrorTag::DanglingEscape: return "DanglingEscape";
    case GlobErrorTag::Regex: return "Regex";
  }
  return "?";
}

}  // namespace

// Appends to `out` and never clears it, because GlobError::fmt_display writes its prefix there
// first. A tag outside the enumerators appends nothing.
void GlobErrorKind::fmt_display(std::string& out) const {
  switch (tag) {
    case GlobErrorTag::InvalidRecursive: out += "invalid use of **; must be one path component"; return;
    case GlobErrorTag::UnclosedClass: out += "unclosed character class; missing ']'"; return;
    case GlobErrorTag::InvalidRange:
      out += "invalid range; '";
      // The ends are 32-bit glob characters, so they go through append_glob_char rather than being
      // added as single chars. With 'z' and 'a' the text is "invalid range; 'z' > 'a'".
      append_glob_char(range_start, out);
      out += "' > '";
      append_glob_char(range_end, out);
      out += "'";
      return;
    case GlobErrorTag::UnopenedAlternates:
      out += "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)";
      return;
    case GlobErrorTag::UnclosedAlternates:
      out += "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)";
      return;
    case GlobErrorTag::NestedAlternates: out += "nested alternate groups are not allowed"; return;
    case GlobErrorTag::DanglingEscape: out += "dangling '\\'"; return;
    case GlobErrorTag::Regex: out += message; return;
  }
}

std::string GlobErrorKind::display() const {
  std::string out;
  fmt_display(out);
  return out;
}

void GlobError::fmt_display(std::string& out) const {
  // Tests whether a text is present, not whether it has bytes: an empty glob still gives "error
  // parsing glob '': " before the kind's text.
  if (glob_) {
    out += "error parsing glob '";
    out += *glob_;
    out += "': ";
  }
  kind_.fmt_display(out);
}

std::string GlobError::display() const {
  std::string out;
  fmt_display(out);
  return out;
}

std::string GlobError::debug() const {
  std::string out = "GlobError { glob: ";
  if (glob_) {
    out += "Some(\"" + *glob_ + "\")";
  } else {
    out += "None";
  }
  out += ", kind: ";
  out += tag_name(kind_.tag);
  // Two kinds carry a payload and print it in parentheses, as in InvalidRange('z', 'a'); the other
  // kinds print the bare name.
  if (kind_.tag == GlobErrorTag::InvalidRange) {
    out += "('";
    append_glob_char(kind_.range_start, out);
    out += "', '";
    append_glob_char(kind_.range_end, out);
    out += "')";
  } else if (kind_.tag == GlobErrorTag::Regex) {
    out += "(\"" + kind_.message + "\")";
  }
  out += " }";
  return out;
}

}  // namespace zk::glob
