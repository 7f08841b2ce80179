#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "core/sqlite/database.h"
#include "core/sqlite/statement_cache.h"

namespace quorex::folder_store::structured {

// The first row of a query (a kept statement), or none when it has no row.
template <class... Columns, class... P>
sqlite::Result<std::optional<std::tuple<Columns...>>> first_row(sqlite::Database& db, std::string_view sql,
                                                                const P&... params) {
  auto row = sqlite::query_row_cached<Columns...>(db, sql, params...);
  if (!row) {
    if (row.error().is_no_rows()) return std::optional<std::tuple<Columns...>>();
    return tl::unexpected(std::move(row).error());
  }
  return std::optional<std::tuple<Columns...>>(std::move(*row));
}

}  // namespace quorex::folder_store::structured
