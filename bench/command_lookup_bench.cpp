/*
 * Times the lookup of one command by name, going round the names in the command table plus one
 * unknown name, so that misses count too.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commands/command_table.h"

namespace {

void BM_FindCommand(benchmark::State& state) {
  std::vector<std::string> names;
  for (const auto& entry : quorex::commands::command_table()) names.emplace_back(entry.name);
  names.emplace_back("not_a_command_cmd");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorex::commands::find_command(names[i]));
    i = (i + 1) % names.size();
  }
}
BENCHMARK(BM_FindCommand);

}  // namespace
