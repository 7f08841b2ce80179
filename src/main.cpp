/*
 * Passes the command line, copied into strings, to quorex::lib::run and returns its answer as the
 * exit status.
 */
#include <string>
#include <vector>

#include "lib/run.h"

#ifdef QUOREX_DEVELOPMENT
#include "commands/development/author_commands.h"
#endif

int main(int argc, char** argv) {
#ifdef QUOREX_DEVELOPMENT
  quorex::commands::install_development_commands(&quorex::commands::development::author_command_forms());
#endif
  std::vector<std::string> args(argv, argv + argc);
  return quorex::lib::run(std::move(args));
}
