// The SQLite preview over a database file of the input's bytes: its tables listed, then the first
// page of rows of each of the first four read as the preview reads them.

#include <cstdint>

#include "fuzz_file.h"
#include "services/metadata/sqlite_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::metadata;
  const auto path = quorex::fuzzing::fuzz_file("a.db", data, size).string();
  auto info = sqlite_preview_list_tables(path);
  if (!info) return 0;
  for (std::size_t i = 0; i < info->tables.size() && i < 4; ++i) {
    (void)sqlite_preview_query_table(path, info->tables[i].name, 50, 0);
  }
  return 0;
}
