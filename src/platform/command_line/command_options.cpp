#include "platform/command_line/command_options.h"

#include <getopt.h>

namespace varn {
namespace {

// getopt_long's code for a long option: apart from every letter, so that an
// error's optopt tells a long option from a one-letter one.
constexpr int kLongCode = 0x100;

std::string long_name(std::span<const CommandOption> options, int code) {
  return std::string("--") + options[static_cast<size_t>(code - kLongCode)].name;
}

// The words of getopt's message for an unknown long option: unrecognized,
// or the start of more than one.
std::string unknown_long_option(std::span<const CommandOption> options, std::string_view given) {
  const std::string_view name = given.substr(2, given.find('=') == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : given.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (const CommandOption& o : options) {
    if (!std::string_view(o.name).starts_with(name)) continue;
    ++matches;
    possibilities += std::string(" '--") + o.name + "'";
  }
  if (matches > 1) return "option '" + std::string(given) + "' is ambiguous; possibilities:" + possibilities;
  return "unrecognized option '" + std::string(given) + "'";
}

}  // namespace

ParsedCommandLine parse_command_options(int argc, char** argv, std::span<const CommandOption> options) {
  std::vector<option> longs;
  std::string letters = ":";  // a missing argument returns ':', not '?'
  for (size_t i = 0; i < options.size(); ++i) {
    const CommandOption& o = options[i];
    longs.push_back({o.name, o.takes_argument ? required_argument : no_argument, nullptr,
                     kLongCode + static_cast<int>(i)});
    if (o.letter != 0) {
      letters += o.letter;
      if (o.takes_argument) letters += ':';
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  ParsedCommandLine parsed;
  optind = 0;  // a fresh scan, also when called again in one process
  opterr = 0;  // the messages are made here, for the caller to print
  for (;;) {
    optopt = 0;
    const int c = getopt_long(argc, argv, letters.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    if (c >= kLongCode) {
      parsed.options.push_back({static_cast<size_t>(c - kLongCode), optarg != nullptr ? optarg : ""});
      continue;
    }
    if (c != '?' && c != ':') {
      for (size_t i = 0; i < options.size(); ++i) {
        if (options[i].letter == c) parsed.options.push_back({i, optarg != nullptr ? optarg : ""});
      }
      continue;
    }
    const std::string letter = optopt > 0 && optopt < kLongCode ? std::string(1, static_cast<char>(optopt)) : "";
    if (c == ':') {
      parsed.error = optopt >= kLongCode ? "option '" + long_name(options, optopt) + "' requires an argument"
                                         : "option requires an argument -- '" + letter + "'";
    } else if (optopt >= kLongCode) {
      parsed.error = "option '" + long_name(options, optopt) + "' doesn't allow an argument";
    } else if (!letter.empty()) {
      parsed.error = "invalid option -- '" + letter + "'";
    } else {
      // getopt has stepped past the unknown long option.
      parsed.error = unknown_long_option(options, optind > 0 && optind <= argc ? argv[optind - 1] : "--");
    }
    return parsed;
  }
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
  return parsed;
}

std::string usage_error_text(std::string_view program, std::string_view error) {
  const std::string name(program);
  return name + ": " + std::string(error) + "\nTry '" + name + " --help' for more information.\n";
}

}  // namespace varn
