// Test driver for oracle_test.py: answers, one line per input line, what the
// suggestions, the number conversion and the size parser make of each text,
// so that an independent computation can check them.
//
//   oracle_driver names    prints every long, negated and alias name in the
//                          order suggestions consider them
//   oracle_driver suggest  per line: the suggestion text, or "-"
//   oracle_driver number   per line: "ok N" or "err <displayed chain>"
//   oracle_driver size     per line: "ok N" or "err <display>"

#include <iostream>
#include <string>

#include "cli/size.h"
#include "core/flags/flag_table.h"
#include "core/flags/low_args.h"
#include "core/flags/parser.h"

int main(int argc, char** argv) {
  using namespace zk::core::flags;
  if (argc != 2) return 2;
  const std::string command = argv[1];
  if (command == "names") {
    for (const Flag& flag : flag_table()) {
      std::cout << flag.long_form() << "\n";
      if (flag.negation_form()) std::cout << *flag.negation_form() << "\n";
      for (std::string_view alias : flag.alias_list()) std::cout << alias << "\n";
    }
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (command == "suggest") {
      std::cout << suggest_similar_flags(line).value_or("-") << "\n";
    } else if (command == "number") {
      auto number = parse_number_value(line);
      if (number.ok()) {
        std::cout << "ok " << number.value() << "\n";
      } else {
        std::cout << "err " << number.error().display() << "\n";
      }
    } else if (command == "size") {
      auto size = zk::cli::parse_human_size(line);
      if (size.ok()) {
        std::cout << "ok " << size.value() << "\n";
      } else {
        std::cout << "err " << size.error().display() << "\n";
      }
    } else {
      return 2;
    }
  }
  return 0;
}
