#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folder_store/folder_store.h"
#include "json/record.h"

namespace quorex::folder_store {

// One remembered network share, as the navigation pane shows it.
struct NetworkBookmark {
  std::string id;
  std::string host;
  std::string share;
  std::optional<std::uint16_t> port;
  std::string label;
  std::string canonical_url;
  friend bool operator==(const NetworkBookmark&, const NetworkBookmark&) = default;
};

template <std::same_as<NetworkBookmark> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("NetworkBookmark", json::required("id", &T::id), json::required("host", &T::host),
                         json::required("share", &T::share), json::optional("port", &T::port),
                         json::required("label", &T::label), json::required("canonicalUrl", &T::canonical_url));
}

// The prepared input of an upsert: host and share cleaned, label and canonical URL built.
struct NetworkBookmarkUpsert {
  std::string id;  // used only when no bookmark has the canonical URL yet
  std::string host;
  std::string share;
  std::optional<std::uint16_t> port;
  std::string label;
  std::string canonical_url;
};

// Every bookmark, by label without regard to ASCII case.
ProfileResult<std::vector<NetworkBookmark>> list_network_bookmarks(const FolderStore& store);

// Inserts the bookmark, or updates the one with the same canonical URL (keeping its id and
// creation time); answers what is stored. One hold of the Folder Store lock.
ProfileResult<NetworkBookmark> upsert_network_bookmark(const FolderStore& store, const NetworkBookmarkUpsert& upsert,
                                                       std::uint64_t now_ms);

ProfileResult<void> rename_network_bookmark(const FolderStore& store, const std::string& id,
                                            const std::string& label, std::uint64_t now_ms);

ProfileResult<void> delete_network_bookmark(const FolderStore& store, const std::string& id);

}  // namespace quorex::folder_store
