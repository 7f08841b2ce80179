/*
 * Sorts the arguments into a run mode, a port and the arguments left for the program. Three passes
 * give the precedence: --capture-host beats all else, then the first help or version option, and
 * only then are the rest read in order. The early returns of the first two passes leave app_args
 * empty.
 */
#include "lib/command_line.h"

#include <charconv>
#include <string_view>

#include <fmt/format.h>

namespace quorex::lib {

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  for (const auto& arg : args) {
    if (arg == "--capture-host") {
      line.mode = RunMode::CaptureHost;
      return line;
    }
  }
  // Runs before ports are parsed, so "--port x --help" prints the help and reports no error.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      line.mode = RunMode::Help;
      return line;
    }
    if (args[i] == "--version") {
      line.mode = RunMode::Version;
      return line;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The reference stays on "--port" when `++i` below consumes its value, so the later tests of
    // `arg` still hold.
    const std::string& arg = args[i];
    std::string_view port_text;
    if (i > 0 && arg == "--serve") {
      line.mode = RunMode::Serve;
    } else if (i > 0 && arg == "--port") {
      if (i + 1 >= args.size()) {
        line.error = "--port needs a number";
        return line;
      }
      port_text = args[++i];
    } else if (i > 0 && arg.starts_with("--port=")) {
      port_text = std::string_view(arg).substr(7);
    } else {
      // Takes the first argument whatever it says, and unknown options too.
      line.app_args.push_back(arg);
      continue;
    }
    // Lets --serve skip the parsing, while an empty "--port=" still enters and is refused.
    if (!port_text.empty() || arg == "--port" || arg.starts_with("--port=")) {
      unsigned value = 0;
      auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
      // "80x" fails because x is left over, "-1" because an unsigned parse takes no sign, and
      // 70000 by the range; 0 is accepted.
      if (ec != std::errc() || end != port_text.data() + port_text.size() || value > 65535) {
        line.error = fmt::format("--port needs a number from 0 to 65535, not \"{}\"", port_text);
        return line;
      }
      line.port = static_cast<unsigned short>(value);
    }
  }
  if (line.app_args.empty()) line.app_args.push_back("quorex");
  return line;
}

std::string usage_text() {
  return "Usage: quorex [--serve [--port N]] [PATH...]\n"
         "  PATH...       folders or files to open (handed to a running Quorex of the same home)\n"
         "  --serve       run without windows and print the main window's address\n"
         "  --port N      the port of the address with --serve (default: chosen by the system)\n"
         "  --help        print this text and exit\n"
         "  --version     print the version and exit\n"
         "QUOREX_HOME moves the home folder (default ~/.quorex).\n";
}

}  // namespace quorex::lib
