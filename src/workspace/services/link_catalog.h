#pragma once

// The member catalog of one bundle as the link searches read it: the active members with their
// texts lower-cased once and the orders the searches walk. A catalog is kept between searches
// and read again once the bundle's generation or commit revision moves, as every member change
// raises the revision.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/uuid.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::workspace {

// Where a text lies in a catalog's character store.
struct CatalogText {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

// One active member with the texts the searches compare, lower-cased once.
struct CatalogMember {
  Uuid id{};
  CatalogText stored;    // the relative path as stored
  CatalogText relative;  // "/"-separated without leading or trailing "/"; empty when nothing is left
  CatalogText basename;
  CatalogText lower_stored;
  CatalogText lower_relative;
  CatalogText lower_basename;
  CatalogText lower_label;
  std::uint32_t label_size = 0;  // the label is the basename's first label_size bytes
  bool is_dir = false;
};

// The always-hide globs: name globs match a basename, path globs an absolute path.
struct HiddenGlobs {
  std::vector<std::string> names;
  std::vector<std::string> paths;
  friend bool operator==(const HiddenGlobs&, const HiddenGlobs&) = default;
};

// The active members of one bundle at one commit revision, with the orders the searches walk.
// Only the hidden marks change after it is built: they follow the globs and the root path of
// the latest search.
struct BundleCatalog {
  std::string store_generation;
  std::int64_t commit_revision = 0;
  std::string text;
  std::vector<CatalogMember> members;       // catalog order
  std::vector<std::uint32_t> by_name;       // members by lower-cased basename, then basename
  std::vector<std::uint32_t> top_files;     // files directly inside the root, catalog order
  std::vector<std::uint32_t> top_by_label;  // positions in top_files by lower-cased label

  struct Hidden {
    HiddenGlobs globs;
    std::string root;
    std::shared_ptr<const std::vector<bool>> marks;  // by position in top_files
  };
  mutable std::mutex hidden_mutex;
  mutable Hidden hidden;

  std::string_view view(CatalogText span) const { return std::string_view(text).substr(span.at, span.size); }
  std::string_view label(const CatalogMember& m) const { return view(m.basename).substr(0, m.label_size); }
};

using CatalogPtr = std::shared_ptr<const BundleCatalog>;

// The catalog of the Workspace Folder at `root`, through its runtime's connection.
Result<CatalogPtr> read_catalog(folder_store::WorkspaceAccess& access, const std::string& root);

// Which files directly inside the root the globs hide, by position in top_files; kept with the
// catalog for the next search with the same globs and root.
std::shared_ptr<const std::vector<bool>> hidden_marks(const BundleCatalog& catalog, const HiddenGlobs& globs,
                                                      const std::string& root);

}  // namespace quorex::workspace
