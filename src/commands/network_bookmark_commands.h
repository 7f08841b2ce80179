#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "folder_store/network_bookmarks.h"
#include "json/record.h"

namespace quorex::commands {

// A share to remember after it was connected; host and share are taken as sent.
struct UpsertNetworkBookmarkRequest {
  std::string host;
  std::string share;
  std::optional<std::uint16_t> port;
  std::optional<std::string> label;
};

template <std::same_as<UpsertNetworkBookmarkRequest> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("UpsertNetworkBookmarkRequest", json::required("host", &T::host),
                         json::required("share", &T::share), json::optional("port", &T::port),
                         json::optional("label", &T::label));
}

// Cleans host and share, builds the canonical URL and the default label; fails with "Host
// and share are required" when either is empty once cleaned.
Result<folder_store::NetworkBookmarkUpsert> prepare_network_bookmark(const UpsertNetworkBookmarkRequest& req);

Result<std::vector<folder_store::NetworkBookmark>> list_network_bookmarks_cmd(
    std::shared_ptr<folder_store::FolderStore> store);
Result<folder_store::NetworkBookmark> upsert_network_bookmark_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                  UpsertNetworkBookmarkRequest req,
                                                                  std::uint64_t now_ms);
Status rename_network_bookmark_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string id,
                                   std::string label, std::uint64_t now_ms);
Status delete_network_bookmark_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string id);

}  // namespace quorex::commands
