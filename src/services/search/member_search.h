#pragma once

// The members of the Workspace Folders inside a search's root, for filters on the global
// properties tags, rating and calendar.

#include <vector>

#include "services/search/filter_evaluation.h"
#include "services/search/matchers.h"
#include "services/search/search_runner.h"

namespace quorex::search {

struct MemberSearch {
  const SearchQuery& query;
  const SearchRoot& root;
  const std::vector<filter::FilterNode>& conditions;
  filter::FilterLogic logic;
  const SearchMatchers& matchers;
  bool has_text;
  const StructuredPaths& structured;
  const CancelFlag& cancel;
};

// The hits in the order found; the flag is read between folders.
Result<std::vector<SearchHit>> search_workspace_members(const MemberSearch& search, const folder_store::FolderStore& store);

// Whether the query's date range keeps an entry (always, without bounds).
bool in_date_range(const SearchQuery& query, const files::FileEntry& entry);

}  // namespace quorex::search
