// Test driver for the Python checks of the documentation and completions.
//   doc_driver table   one line per flag, fields separated by "|": long
//                      name, short letter, negation, aliases (","), value
//                      placeholder, completion kind, choices (","), summary
//   doc_driver wrap    wraps each NUL-terminated paragraph of standard input
//                      at the help's width, each result NUL-terminated

#include <iostream>
#include <iterator>
#include <string>

#include "core/flags/doc/wrap.h"
#include "core/flags/flag_table.h"

namespace {

const char *kind_name(zk::core::flags::CompletionKind kind) {
  using zk::core::flags::CompletionKind;
  switch (kind) {
    case CompletionKind::Other: return "Other";
    case CompletionKind::Filename: return "Filename";
    case CompletionKind::Executable: return "Executable";
    case CompletionKind::Filetype: return "Filetype";
    case CompletionKind::Encoding: return "Encoding";
  }
  return "?";
}

template <typename List>
std::string joined(const List &list) {
  std::string out;
  for (std::string_view item : list) out += (out.empty() ? "" : ",") + std::string(item);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "table") {
    for (const zk::core::flags::Flag &flag : zk::core::flags::flag_table()) {
      std::cout << flag.long_form() << '|' << (flag.short_letter() ? std::string(1, *flag.short_letter()) : "") << '|'
                << flag.negation_form().value_or("") << '|' << joined(flag.alias_list()) << '|'
                << flag.value_placeholder().value_or("") << '|' << kind_name(flag.completion_kind()) << '|'
                << joined(flag.allowed_values()) << '|' << flag.summary_line() << '\n';
    }
    return 0;
  }
  if (mode == "wrap") {
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < input.size()) {
      std::size_t end = input.find('\0', start);
      if (end == std::string::npos) end = input.size();
      std::cout << zk::core::flags::doc::wrap_paragraph(std::string_view(input).substr(start, end - start)) << '\0';
      start = end + 1;
    }
    return 0;
  }
  std::cerr << "usage: doc_driver table|wrap\n";
  return 2;
}
