/*
 * Keeps the network_bookmarks table of the profile database. Each public function does its work
 * inside with_profile_store and runs its statements on the connection of the ProfileStore it is
 * handed. A share is recognised by its canonical URL when it is upserted, while rename and delete
 * go by id. Both functions that write a time pass it through check_time before their first
 * statement. SQLite failures are returned with a context text, and an id that matches no row is
 * noticed from the count of changed rows.
 */
#include "folder_store/network_bookmarks.h"

#include <limits>

namespace quorex::folder_store {

namespace {

// SQLite integers are signed 64-bit, so a larger time would turn negative in the casts below:
// 9223372036854775808 would be stored as -9223372036854775808. The largest accepted value is
// 9223372036854775807.
ProfileResult<void> check_time(std::uint64_t now_ms) {
  if (now_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return tl::unexpected(ProfileStoreError::invalid("bookmark timestamp exceeds SQLite range"));
  }
  return {};
}

// Separates three outcomes: the id of the matching row, nullopt when there is none, and an error
// for any other SQLite failure. The caller inserts on nullopt, so a failed lookup must not be
// reported that way.
ProfileResult<std::optional<std::string>> find_by_canonical_url(sqlite::Database& db, const std::string& url) {
  auto found = db.query_row<std::string>("SELECT id FROM network_bookmarks WHERE canonical_url = ?1", url);
  if (found) return std::get<0>(std::move(*found));
  if (found.error().is_no_rows()) return std::nullopt;
  return tl::unexpected(ProfileStoreError::sqlite("failed to look up network bookmark", std::move(found).error()));
}

ProfileResult<NetworkBookmark> upsert_row(sqlite::Database& db, const NetworkBookmarkUpsert& upsert,
                                          std::uint64_t now_ms) {
  QX_TRY_VOID(check_time(now_ms));
  // Widened to the integer type that is bound; an absent port stays empty and is stored as NULL.
  std::optional<std::int64_t> port;
  if (upsert.port) port = *upsert.port;
  auto existing = QX_TRY(find_by_canonical_url(db, upsert.canonical_url));
  if (!existing) {
    // Parameter ?7 fills both time columns, so a new row starts with equal creation and update
    // times.
    QX_TRY(with_context(db.run("INSERT INTO network_bookmarks (id, host, share, port, label, canonical_url,"
                               " created_at_unix_ms, updated_at_unix_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                               upsert.id, upsert.host, upsert.share, port, upsert.label, upsert.canonical_url,
                               static_cast<std::int64_t>(now_ms)),
                        "failed to insert network bookmark"));
  } else {
    // The canonical URL is not rewritten, since the row was found by it.
    QX_TRY(with_context(db.run("UPDATE network_bookmarks SET host = ?2, share = ?3, port = ?4, label = ?5,"
                               " updated_at_unix_ms = ?6 WHERE id = ?1",
                               *existing, upsert.host, upsert.share, port, upsert.label,
                               static_cast<std::int64_t>(now_ms)),
                        "failed to update network bookmark"));
  }
  // For a known URL the stored id wins and upsert.id is dropped: with a row "a" and an upsert
  // carrying "b", the answer has id "a".
  return NetworkBookmark{existing.value_or(upsert.id), upsert.host,  upsert.share,
                         upsert.port,                  upsert.label, upsert.canonical_url};
}

}  // namespace

ProfileResult<std::vector<NetworkBookmark>> list_network_bookmarks(const FolderStore& store) {
  return with_profile_store(store, [](ProfileStore& profile) -> ProfileResult<std::vector<NetworkBookmark>> {
    auto statement = QX_TRY(with_context(
        profile.connection.prepare("SELECT id, host, share, port, label, canonical_url FROM network_bookmarks"
                                   " ORDER BY label COLLATE NOCASE"),
        "failed to prepare network bookmark list"));
    constexpr const char* decode = "failed to decode network bookmarks";
    std::vector<NetworkBookmark> bookmarks;
    while (QX_TRY(with_context(statement.step(), decode))) {
      auto [id, host, share, port, label, url] = QX_TRY(with_context(
          (statement.read_row<std::string, std::string, std::string, std::optional<std::int64_t>, std::string,
                              std::string>()),
          decode));
      std::optional<std::uint16_t> port16;
      if (port) {
        // Checked before narrowing, because the cast would wrap: 65536 would become port 0. One
        // row out of range fails the whole list instead of being skipped.
        if (*port < 0 || *port > 65535) {
          return tl::unexpected(ProfileStoreError::sqlite(
              decode, sqlite::Error::conversion("port out of range: " + std::to_string(*port))));
        }
        port16 = static_cast<std::uint16_t>(*port);
      }
      bookmarks.push_back({std::move(id), std::move(host), std::move(share), port16, std::move(label), std::move(url)});
    }
    return bookmarks;
  });
}

ProfileResult<NetworkBookmark> upsert_network_bookmark(const FolderStore& store, const NetworkBookmarkUpsert& upsert,
                                                       std::uint64_t now_ms) {
  return with_profile_store(store, [&](ProfileStore& profile) { return upsert_row(profile.connection, upsert, now_ms); });
}

ProfileResult<void> rename_network_bookmark(const FolderStore& store, const std::string& id,
                                            const std::string& label, std::uint64_t now_ms) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    QX_TRY_VOID(check_time(now_ms));
    auto changed = QX_TRY(with_context(
        profile.connection.run("UPDATE network_bookmarks SET label = ?2, updated_at_unix_ms = ?3 WHERE id = ?1", id,
                               label, static_cast<std::int64_t>(now_ms)),
        "failed to rename network bookmark"));
    // An UPDATE that matches no row still succeeds in SQLite, so an unknown id shows only as a
    // count of zero.
    if (changed == 0) return tl::unexpected(ProfileStoreError::invalid("Network bookmark not found"));
    return {};
  });
}

ProfileResult<void> delete_network_bookmark(const FolderStore& store, const std::string& id) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    auto changed = QX_TRY(with_context(profile.connection.run("DELETE FROM network_bookmarks WHERE id = ?1", id),
                                       "failed to delete network bookmark"));
    // Deleting the same id a second time therefore reports an error and not a silent success.
    if (changed == 0) return tl::unexpected(ProfileStoreError::invalid("Network bookmark not found"));
    return {};
  });
}

}  // namespace quorex::folder_store
