/*
 * Cleans bookmark requests and passes them to the folder store. An upsert is prepared in full
 * before the store is touched, so a request without host or share changes nothing. The caller
 * supplies the time for writes that need one, and each store result goes through `store_answer` on
 * its way out.
 */
#include "commands/network_bookmark_commands.h"

#include "commands/folder_command.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "services/network_mount/share_url.h"

namespace quorex::commands {

namespace {

// Space goes first and slashes second, so " //media/ " becomes "media", while "/ media/" keeps its
// inner space. A share of slashes alone comes out empty. The result is a view into the argument,
// so the caller copies it to keep it.
std::string_view trimmed_share(std::string_view share) {
  share = trim_unicode_space(share);
  while (share.starts_with('/')) share.remove_prefix(1);
  while (share.ends_with('/')) share.remove_suffix(1);
  return share;
}

}  // namespace

Result<folder_store::NetworkBookmarkUpsert> prepare_network_bookmark(const UpsertNetworkBookmarkRequest& req) {
  std::string host(trim_unicode_space(req.host));
  std::string share(trimmed_share(req.share));
  // Tested after cleaning, so a host of spaces or a share of "/" counts as missing.
  if (host.empty() || share.empty()) return fail("Host and share are required");
  // Must come before the return below, which moves host and share away.
  std::string url = network_mount::build_smb_share_url(host, share, req.port);
  // A label of spaces counts as none: host "nas" with share "/media/" is then labelled
  // "nas/media".
  std::string label = req.label ? std::string(trim_unicode_space(*req.label)) : std::string();
  // The default label carries the share as the URL does: cleaned a second time.
  if (label.empty()) label = host + "/" + std::string(trimmed_share(share));
  // The id is new on each call, even for a share sent before, so it cannot serve to recognise one.
  return folder_store::NetworkBookmarkUpsert{Uuid::random_v4().to_string(), std::move(host), std::move(share),
                                             req.port, std::move(label), std::move(url)};
}

Result<std::vector<folder_store::NetworkBookmark>> list_network_bookmarks_cmd(
    std::shared_ptr<folder_store::FolderStore> store) {
  return store_answer(folder_store::list_network_bookmarks(*store));
}

Result<folder_store::NetworkBookmark> upsert_network_bookmark_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                  UpsertNetworkBookmarkRequest req,
                                                                  std::uint64_t now_ms) {
  auto upsert = QX_TRY(prepare_network_bookmark(req));
  return store_answer(folder_store::upsert_network_bookmark(*store, upsert, now_ms));
}

Status rename_network_bookmark_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string id,
                                   std::string label, std::uint64_t now_ms) {
  std::string trimmed(trim_unicode_space(label));
  // A blank label is refused here, whereas an upsert would fill in the default.
  if (trimmed.empty()) return fail("Label is required");
  return store_answer(folder_store::rename_network_bookmark(*store, id, trimmed, now_ms));
}

Status delete_network_bookmark_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string id) {
  return store_answer(folder_store::delete_network_bookmark(*store, id));
}

}  // namespace quorex::commands
