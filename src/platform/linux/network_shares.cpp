/*
 * Lists, mounts and unmounts network shares through GIO and gvfs, giving callers local folder
 * paths. Each operation of GioNetworkShares first opens a PrivateContext, starts its GIO work
 * inside it and iterates that context until the callback sets AsyncOutcome::done, so the
 * asynchronous calls look synchronous. Mounting turns the location into a URI and answers the
 * password request from prepared credentials. Reading the mount list is serialized by one mutex.
 */
#include "platform/network_shares.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/linux/gio_operation.h"

namespace quorex::platform {

namespace {

std::string escaped(const std::string& text, const char* allowed) {
  // FALSE makes non-ASCII bytes percent-encoded too. With a null `allowed`, a slash is also
  // escaped, so paths must be split before they come here.
  g_autofree char* out = g_uri_escape_string(text.c_str(), allowed, FALSE);
  return out;
}

struct PasswordAnswer {
  std::string username;
  std::string domain;
  std::string password;
  bool anonymous = false;
  int asked = 0;
};

// Turns the entered credentials into one of three answers: a named user, the login name when only
// a password is given, or anonymous when both are empty. " DOM\ann " becomes domain "DOM" and user
// "ann"; the password is kept exactly as entered.
PasswordAnswer answer_for(const ShareCredentials& credentials) {
  PasswordAnswer answer;
  std::string user = credentials.username;
  const auto first = user.find_first_not_of(" \t\r\n");
  user = first == std::string::npos ? "" : user.substr(first, user.find_last_not_of(" \t\r\n") - first + 1);
  if (!user.empty()) {
    if (const auto slash = user.find('\\'); slash != std::string::npos) {
      answer.domain = user.substr(0, slash);
      user = user.substr(slash + 1);
    }
    answer.username = user;
  } else if (!credentials.password.empty()) {
    answer.username = g_get_user_name();
  } else {
    answer.anonymous = true;
  }
  answer.password = credentials.password;
  return answer;
}

void on_ask_password(GMountOperation* op, const char*, const char*, const char* default_domain,
                     GAskPasswordFlags flags, gpointer data) {
  auto* answer = static_cast<PasswordAnswer*>(data);
  // A second request means the first answer was refused; asking again would loop.
  if (++answer->asked > 1) {
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  // The password is not to be stored by the system's password service.
  g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_NEVER);
  if (answer->anonymous) {
    g_mount_operation_set_anonymous(op, TRUE);
  } else {
    g_mount_operation_set_anonymous(op, FALSE);
    g_mount_operation_set_username(op, answer->username.c_str());
    // The domain is set only when the server side asks for it; a domain typed by the user goes
    // before the suggested default.
    if ((flags & G_ASK_PASSWORD_NEED_DOMAIN) != 0) {
      g_mount_operation_set_domain(
          op, !answer->domain.empty() ? answer->domain.c_str() : (default_domain != nullptr ? default_domain : ""));
    }
    g_mount_operation_set_password(op, answer->password.c_str());
  }
  // The reply comes last, since it tells the backend that the values set above are ready.
  g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

bool scheme_supported(const std::string& scheme) {
  const char* const* schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
  for (; schemes != nullptr && *schemes != nullptr; ++schemes) {
    if (scheme == *schemes) return true;
  }
  return false;
}

// The volume monitor reads the mount list when it is made and keeps it current only in the
// context it was made in; one made per call in its own context reads the list afresh.
std::mutex monitor_mutex;

// Calls `visit` for each non-native mount until it returns false. The caller must have a
// PrivateContext in place. The GMount is borrowed: take a reference to keep it after the visit.
template <class Visit>
void for_each_network_mount(Visit&& visit) {
  // Declared before the monitor, so the monitor's reference is dropped before the lock is released
  // and the next caller does not share this one.
  std::lock_guard lock(monitor_mutex);
  g_autoptr(GVolumeMonitor) monitor = g_volume_monitor_get();
  GList* mounts = g_volume_monitor_get_mounts(monitor);
  for (GList* item = mounts; item != nullptr; item = item->next) {
    GMount* mount = G_MOUNT(item->data);
    g_autoptr(GFile) root = g_mount_get_root(mount);
    if (g_file_is_native(root)) continue;
    g_autofree char* uri = g_file_get_uri(root);
    g_autofree char* path = g_file_get_path(root);
    // `break` rather than a return, so the list and its references are still freed below. A mount
    // without a local folder is passed on with an empty path.
    if (!visit(mount, NetworkMount{uri != nullptr ? uri : "", path != nullptr ? path : ""})) break;
  }
  g_list_free_full(mounts, g_object_unref);
}

// Blocks until the unmount has finished. It iterates the thread's default context, so it belongs
// inside the caller's PrivateContext. The callback writes to `outcome` on this stack, which is why
// the loop cannot be left early.
Status unmount_now(GMount* mount, const std::string& local_path) {
  g_autoptr(GMountOperation) op = refusing_operation();
  AsyncOutcome outcome;
  g_mount_unmount_with_operation(
      mount, G_MOUNT_UNMOUNT_NONE, op, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<AsyncOutcome*>(data);
        g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &out->error);
        out->done = true;
      },
      &outcome);
  while (!outcome.done) g_main_context_iteration(g_main_context_get_thread_default(), TRUE);
  if (outcome.error != nullptr) return fail("Unmount failed for '" + local_path + "': " + outcome.error->message);
  return {};
}

class GioNetworkShares final : public NetworkShares {
 public:
  std::vector<NetworkMount> mounts() override {
    PrivateContext context;
    std::vector<NetworkMount> found;
    for_each_network_mount([&](GMount*, NetworkMount mount) {
      found.push_back(std::move(mount));
      return true;
    });
    return found;
  }

  Result<std::string> mount(const ShareLocation& location, const ShareCredentials& credentials) override {
    PrivateContext context;
    const std::string uri = share_location_uri(location);
    g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
    PasswordAnswer answer = answer_for(credentials);
    g_autoptr(GMountOperation) op = refusing_operation();
    // The handler gets a pointer to the local `answer`, which stays alive because this method
    // waits for the outcome before it returns.
    g_signal_connect(op, "ask-password", G_CALLBACK(on_ask_password), &answer);
    AsyncOutcome outcome;
    g_file_mount_enclosing_volume(
        file, G_MOUNT_MOUNT_NONE, op, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<AsyncOutcome*>(data);
          g_file_mount_enclosing_volume_finish(G_FILE(source), result, &out->error);
          out->done = true;
        },
        &outcome);
    context.wait_for(outcome.done);
    const bool mounted_here = outcome.error == nullptr;
    // A share that is already mounted counts as success, but leaves mounted_here false so that the
    // cleanup below does not unmount it.
    if (outcome.error != nullptr && !g_error_matches(outcome.error, G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED)) {
      // The supported schemes are looked up only after a failure, to tell a session without gvfs
      // support from an ordinary mount error.
      if (!scheme_supported(location.scheme)) {
        return fail(std::string("Network shares need gvfs in the user session: ") + outcome.error->message);
      }
      return fail("Mount failed for '" + uri + "': " + outcome.error->message);
    }
    g_autofree char* path = g_file_get_path(file);
    if (path == nullptr) {
      // Without a local folder the share is of no use to the caller, so a mount made by this call
      // is undone.
      if (mounted_here) {
        if (g_autoptr(GMount) enclosing = g_file_find_enclosing_mount(file, nullptr, nullptr)) {
          (void)unmount_now(enclosing, uri);
        }
      }
      return fail("Network share has no local folder (gvfs-fuse is not running)");
    }
    // The FUSE bridge learns of a new mount a moment after it is made; the caller opens the
    // folder at once, so wait (briefly) until it is there.
    for (int i = 0; i < 60; ++i) {
      std::error_code error;
      if (std::filesystem::exists(path, error) && !error) break;
      g_usleep(50'000);
    }
    return std::string(path);
  }

  Status unmount(const std::string& local_path) override {
    PrivateContext context;
    GMount* target = nullptr;
    for_each_network_mount([&](GMount* mount, const NetworkMount& found) {
      if (found.local_path != local_path) return true;
      // The extra reference keeps the mount alive after the list is freed; each path below
      // releases it.
      target = G_MOUNT(g_object_ref(mount));
      return false;
    });
    if (target == nullptr) return fail("Not a mounted network share '" + local_path + "'");
    // The check must come before the unmount, which would not itself refuse for files opened
    // through the FUSE folder.
    if (has_open_files_under(local_path)) {
      g_object_unref(target);
      return fail("Unmount failed for '" + local_path + "': files on it are open");
    }
    auto status = unmount_now(target, local_path);
    g_object_unref(target);
    if (status) wait_until_path_is_gone(local_path);
    return status;
  }
};

}  // namespace

std::string share_location_uri(const ShareLocation& location) {
  std::string host = location.host;
  // An IPv6 address such as "fe80::1" needs brackets so that its colons are not taken for a port
  // separator; other hosts are escaped.
  if (host.find(':') != std::string::npos && g_hostname_is_ip_address(host.c_str())) {
    host = "[" + host + "]";
  } else {
    host = escaped(host, nullptr);
  }
  std::string path;
  std::size_t start = 0;
  while (start <= location.path.size()) {
    auto end = location.path.find('/', start);
    if (end == std::string::npos) end = location.path.size();
    // Each component is escaped by itself, so the slashes between them survive: "a b/c" becomes
    // "/a%20b/c". An empty path gives "/".
    path += "/" + escaped(location.path.substr(start, end - start), nullptr);
    start = end + 1;
  }
  // The flag says the parts are already encoded, so their percent signs are not escaped again.
  // Port -1 leaves the port out.
  g_autofree char* uri = g_uri_join(G_URI_FLAGS_ENCODED, location.scheme.c_str(), nullptr, host.c_str(),
                                    location.port ? *location.port : -1, path.c_str(), nullptr, nullptr);
  return uri;
}

NetworkShares& system_network_shares() {
  // Created on first use, which C++ makes thread-safe, and shared by all callers.
  static GioNetworkShares shares;
  return shares;
}

}  // namespace quorex::platform
