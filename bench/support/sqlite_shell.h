#pragma once

// The sqlite3 shell as the peer of a read, timed by the shell itself (`.timer on`), so that its
// start, the parsing of its script and the loading of request keys fall outside the figure.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/timing.h"

namespace quorex::bench {

// Runs `setup`, then `statements` twice in one shell on `db` with its rows sent to /dev/null;
// answers the second run's wall and CPU seconds as the shell reports them, the statements summed
// (the first run warms the shell's page cache, as the read it is set beside is warm).
inline Times shell_statements_times(const std::filesystem::path& db, const std::filesystem::path& script,
                                    const std::string& setup, const std::vector<std::string>& statements) {
  {
    std::ofstream out(script);
    out << setup << ".output /dev/null\n.timer on\n";
    for (int run = 0; run < 2; ++run) {
      for (const std::string& statement : statements) out << statement << "\n";
    }
  }
  std::string command = "sqlite3 -batch '" + db.native() + "' < '" + script.native() + "'";
  FILE* shell = ::popen(command.c_str(), "r");
  if (shell == nullptr) std::abort();
  std::vector<Times> lines;
  char line[512];
  while (std::fgets(line, sizeof line, shell) != nullptr) {
    Times t;
    double user = 0, sys = 0;
    if (std::sscanf(line, "Run Time: real %lf user %lf sys %lf", &t.wall, &user, &sys) == 3) {
      t.cpu = user + sys;
      lines.push_back(t);
    }
  }
  if (::pclose(shell) != 0 || lines.size() != statements.size() * 2) {
    std::fprintf(stderr, "the sqlite3 shell failed on %s\n", script.c_str());
    std::abort();
  }
  Times second;
  for (std::size_t i = statements.size(); i < lines.size(); ++i) {
    second.wall += lines[i].wall;
    second.cpu += lines[i].cpu;
  }
  return second;
}

}  // namespace quorex::bench
