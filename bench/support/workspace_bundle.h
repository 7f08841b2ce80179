#pragma once

// Bundles for the workspace benchmarks, made by the creation code, and the shell script that
// loads requested cell keys into the request table of a copy.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "support/must.h"
#include "workspace/model/requests.h"

namespace quorex::bench {

inline void must_commit(sqlite::Database& db, std::vector<folder_store::structured::StructuredDomainMutation> mutations) {
  must(folder_store::structured::commit_structured_mutations(db, std::move(mutations)));
}

struct BenchBundle {
  std::filesystem::path content;  // <dir>/content
  std::filesystem::path root;     // <dir>/content/.quorex
  Uuid folder_id;
  sqlite::Database db;
};

// A new portable bundle in `<dir>/content/.quorex`, staged in `<dir>/stage`.
inline BenchBundle make_bench_bundle(const std::filesystem::path& dir) {
  namespace sf = folder_store::structured;
  BenchBundle bundle{dir / "content", dir / "content" / ".quorex", Uuid::random_v4(), {}};
  std::filesystem::create_directories(dir / "stage");
  std::filesystem::create_directories(bundle.content);
  auto created = sf::create_structured_folder_database({.saved_views = {},
                                                        .display_name = std::nullopt,
                                                        .staging_root = dir / "stage",
                                                        .folder_id = bundle.folder_id,
                                                        .store_generation = Uuid::random_v4(),
                                                        .created_at_unix_ms = 1'700'000'000'000,
                                                        .header = std::nullopt,
                                                        .final_root = bundle.root});
  if (!created) std::abort();
  auto opened = sf::open_structured_folder_database(bundle.root);
  if (!opened) std::abort();
  bundle.db = std::move(opened->bundle.connection);
  return bundle;
}

// A Workspace runtime's connection steps over bench bundles: each opened as the program opens it,
// nothing more prepared.
inline folder_store::WorkspaceConnectionSteps bench_bundle_connection_steps() {
  namespace sf = folder_store::structured;
  return folder_store::WorkspaceConnectionSteps{
      .open = [](const workspace::WorkspaceDescriptor& d) -> Result<sqlite::Database> {
        auto opened = sf::open_structured_folder_database(d.storageRoot);
        if (!opened) return fail(sf::structured_error_text(opened.error()));
        return std::move(opened->bundle.connection);
      },
      .prepare = [](const workspace::WorkspaceDescriptor&, sqlite::Database&) -> Status { return {}; },
      .open_reader = {}};
}

// `count` members docs/file-<i>.txt in one commit; their ids in member order.
inline std::vector<Uuid> add_bench_members(sqlite::Database& db, int count) {
  namespace sf = folder_store::structured;
  std::vector<sf::StructuredDomainMutation> batch;
  for (int i = 0; i < count; ++i) {
    std::string name = "file-" + std::to_string(i) + ".txt";
    batch.push_back(sf::mutation::EnsureMember{.relative_path = "docs/" + name, .basename = name});
  }
  must_commit(db, std::move(batch));
  auto rows = sf::list_structured_folder_members(db);
  if (!rows) std::abort();
  std::vector<Uuid> members;
  for (const auto& row : *rows) members.push_back(row.member_id);
  return members;
}

// The keys loaded into the shell's request table, in request order.
inline std::string request_table_script(const std::vector<workspace::WorkspaceCellKey>& cells) {
  std::string script =
      "CREATE TEMP TABLE IF NOT EXISTS requested_workspace_cells (ordinal INTEGER PRIMARY KEY, file_id TEXT NOT NULL,"
      " property_id TEXT NOT NULL);\nINSERT INTO requested_workspace_cells VALUES\n";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    script += (i ? ",(" : "(") + std::to_string(i) + ",'" + cells[i].fileId + "','" + cells[i].propertyId + "')\n";
  }
  script += ";\n";
  return script;
}

}  // namespace quorex::bench
