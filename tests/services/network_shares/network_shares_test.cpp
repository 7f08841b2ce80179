/*
 * Follows a network share from what the user types to a mounted folder and on to its unmount. The
 * address tests pin one URL form for typed requests and for the URIs of mounted locations, so that
 * the two can be compared. FakeShares then takes the desktop's place: it lists prepared mounts and
 * records the calls that mount_network_share and disconnect_network_share make. The last test uses
 * the real system object instead, with GIO held to local files.
 */
#include "services/network_shares/network_shares.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "json/json.h"
#include "services/network_shares/share_address.h"

namespace quorex::network_shares {
namespace {

// Leaves user name and password unset; tests that need them fill them in afterwards.
MountNetworkShareRequest request(std::string host, std::string share, std::optional<std::uint16_t> port = {}) {
  return {std::move(host), std::move(share), std::nullopt, std::nullopt, port};
}

TEST(ShareAddress, FormsHostsPortsAndUrls) {
  struct Case {
    MountNetworkShareRequest req;
    std::string expected;  // host|port|share|url, or the error
  };
  const std::vector<Case> cases{
      {request("NAS.local", "/media/"), "nas.local||media|smb://nas.local/media"},
      {request("nas", "media", 445), "nas|445|media|smb://nas/media"},
      {request("nas", "media", 8445), "nas|8445|media|smb://nas:8445/media"},
      {request("smb://nas/media", "photos"), "nas||media/photos|smb://nas/media/photos"},
      {request("SMB://NAS:8445/Media", ""), "nas|8445|Media|smb://nas:8445/Media"},
      {request("cifs://nas/media", ""), "nas||media|smb://nas/media"},
      // No "/" after the scheme: the rest is the server and the share field the share.
      {request("smb://nas", "media"), "nas||media|smb://nas/media"},
      // Mixed-case schemes are no scheme: the path form takes them.
      {request("Smb://nas/media", ""), "smb:||nas/media|smb://smb:/nas/media"},
      {request("\\\\nas\\media", "photos"), "nas||media/photos|smb://nas/media/photos"},
      {request("//nas/media/", ""), "nas||media|smb://nas/media"},
      {request("nas\\media\\2024", ""), "nas||media/2024|smb://nas/media/2024"},
      {request("[FE80::1]:8445", "media"), "fe80::1|8445|media|smb://fe80::1:8445/media"},
      {request("[fe80::1", "media"), "[fe80::1||media|smb://[fe80::1/media"},
      {request("nas:9000", "media", 1445), "nas|1445|media|smb://nas:1445/media"},
      {request("NAS:abc", "media"), "nas:abc||media|smb://nas:abc/media"},
      {request("nas:70000", "media"), "nas:70000||media|smb://nas:70000/media"},
      {request("  nas  ", "  /a\\b/  "), "nas||a/b|smb://nas/a/b"},
      {request("   ", "media"), "Server address is required."},
      {request("smb:///media", ""), "smb:||media|smb://smb:/media"},
      {request("nas", " / "), "Include the share in the server address (e.g. smb://nas.local/media)."},
      {request("smb://nas/", ""), "Include the share in the server address (e.g. smb://nas.local/media)."},
  };
  for (const auto& c : cases) {
    auto address = resolve_share_address(c.req);
    // A missing port leaves its field empty, so "nas||media|..." means that no port was given,
    // while "nas|445|..." keeps the given one even though the URL omits it.
    const std::string shown = address ? address->host + "|" + (address->port ? std::to_string(*address->port) : "") +
                                            "|" + address->share + "|" + address->url
                                      : address.error();
    EXPECT_EQ(shown, c.expected) << c.req.host << " / " << c.req.share;
  }
}

TEST(ShareAddress, UrlOfAMountedLocation) {
  struct Case {
    std::string uri;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"smb://127.0.0.1:14450/media/", "smb://127.0.0.1:14450/media"},
      {"smb://NAS/My%20Media/", "smb://nas/My Media"},
      {"smb://user@nas:445/media", "smb://nas/media"},
      {"smb://[fe80::1]:8445/media/", "smb://fe80::1:8445/media"},
      {"smb://nas/", std::nullopt},
      {"sftp://nas/media/", std::nullopt},
      {"file:///tmp", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(share_url_of_uri(c.uri), c.expected) << c.uri;
}

TEST(MountNetworkShareRequest, ReadsAsItsRecord) {
  struct Case {
    std::string text;
    std::string expected;  // host|share|username|password|port with "-" for none, or the error
  };
  // A null user name reads as none and shows as "-", whereas an empty password stays an empty
  // string and shows as nothing between the bars. The unknown key "x" is ignored. The array form
  // needs all five elements, even where the trailing ones are null.
  const std::vector<Case> cases{
      {R"({"host": "fileserver", "share": "media"})", "fileserver|media|-|-|-"},
      {R"({"host": " a ", "share": "", "username": null, "password": "", "port": 139, "x": 1})", " a ||-||139"},
      {R"({"host": "fileserver", "share": "media", "port": 70000})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"host": "fileserver"})", "missing field `share`"},
      {R"({"share": "media"})", "missing field `host`"},
      {R"({"host": 1, "share": "media"})", "invalid type: integer `1`, expected a string"},
      {R"(["fileserver", "media", null, null])",
       "invalid length 4, expected struct MountNetworkShareRequest with 5 elements"},
      {R"(["fileserver", "media", null, null, null])", "fileserver|media|-|-|-"},
      {R"("fileserver")", "invalid type: string \"fileserver\", expected struct MountNetworkShareRequest"},
  };
  for (const auto& c : cases) {
    // The parse result is dereferenced unchecked, so every row must be well-formed JSON; only the
    // conversion to the record may fail.
    auto read = json::from_value<MountNetworkShareRequest>(*json::parse(c.text));
    std::string shown;
    if (read) {
      shown = read->host + "|" + read->share + "|" + read->username.value_or("-") + "|" +
              read->password.value_or("-") + "|" + (read->port ? std::to_string(*read->port) : "-");
    } else {
      shown = read.error().display();
    }
    EXPECT_EQ(shown, c.expected) << c.text;
  }
}

// Mounts as the desktop lists them, and what was asked of it.
class FakeShares final : public platform::NetworkShares {
 public:
  std::vector<platform::NetworkMount> listed;
  std::vector<std::string> mounted;  // uri|user|password
  std::vector<std::string> unmounted;
  // When set, mount() fails with this text.
  std::optional<std::string> refusal;

  std::vector<platform::NetworkMount> mounts() override { return listed; }
  Result<std::string> mount(const platform::ShareLocation& location,
                            const platform::ShareCredentials& credentials) override {
    // Recorded before the refusal is looked at, so a refused attempt still counts as one that
    // reached the desktop.
    mounted.push_back(platform::share_location_uri(location) + "|" + credentials.username + "|" +
                      credentials.password);
    if (refusal) return fail(*refusal);
    return std::string("/run/gvfs/new");
  }
  Status unmount(const std::string& local_path) override {
    unmounted.push_back(local_path);
    return {};
  }
};

TEST(MountNetworkShare, ReusesAMountOfTheSameShareElseMountsIt) {
  FakeShares shares;
  // Only the third entry may be reused: the first has the right host and folder but is sftp, and
  // the second has neither a local folder nor the port. "NAS:8445" matches it only after the host
  // is lowercased and the port split off.
  shares.listed = {{"sftp://nas/media/", "/run/gvfs/sftp"},
                   {"smb://nas/media/", ""},
                   {"smb://nas:8445/media/", "/run/gvfs/smb-8445"}};
  auto reused = mount_network_share(request("NAS:8445", "media"), shares);
  ASSERT_TRUE(reused) << reused.error();
  EXPECT_EQ(*reused, (NetworkMountResult{"/run/gvfs/smb-8445", "smb://nas:8445/media"}));
  EXPECT_TRUE(shares.mounted.empty());

  // A mount without a local folder is no answer; the password goes to the mount alone.
  MountNetworkShareRequest req = request("smb://nas/my media", "2024");
  req.username = "WORKGROUP\\ann";
  req.password = "s3cret";
  auto mounted = mount_network_share(req, shares);
  ASSERT_TRUE(mounted) << mounted.error();
  // The result carries the readable URL with its space, while the mount itself was asked for the
  // escaped URI with %20.
  EXPECT_EQ(*mounted, (NetworkMountResult{"/run/gvfs/new", "smb://nas/my media/2024"}));
  EXPECT_EQ(shares.mounted, std::vector<std::string>{"smb://nas/my%20media/2024|WORKGROUP\\ann|s3cret"});

  // The desktop's message must reach the caller unchanged, with no second prefix around it.
  shares.refusal = "Mount failed for 'smb://nas/x': Password dialog cancelled";
  auto refused = mount_network_share(request("nas", "x"), shares);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), *shares.refusal);

  // A refused address reaches no mount.
  shares.mounted.clear();
  EXPECT_FALSE(mount_network_share(request("", "x"), shares));
  EXPECT_TRUE(shares.mounted.empty());
}

TEST(ShareLocationUri, EscapesEveryPart) {
  struct Case {
    platform::ShareLocation location;
    std::string expected;
  };
  // A slash separates folders in the share and stays as it is, but in the host it is escaped:
  // "nas:99/x" becomes nas%3A99%2Fx and so remains a single host. An IPv6 host gets its brackets
  // back here, which the readable share URL leaves out.
  const std::vector<Case> cases{
      {{"smb", "nas", std::nullopt, "media"}, "smb://nas/media"},
      {{"smb", "127.0.0.1", 14450, "media/sub dir"}, "smb://127.0.0.1:14450/media/sub%20dir"},
      {{"smb", "fe80::1", 8445, "media"}, "smb://[fe80::1]:8445/media"},
      // No host or share text adds user information, a port, a query or a fragment.
      {{"smb", "evil@nas", std::nullopt, "m?q=1#f"}, "smb://evil%40nas/m%3Fq%3D1%23f"},
      {{"smb", "nas:99/x", std::nullopt, "a/../b"}, "smb://nas%3A99%2Fx/a/../b"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::share_location_uri(c.location), c.expected);
}

TEST(DisconnectNetworkShare, OnlyTheRootOfANetworkMount) {
  FakeShares shares;
  shares.listed = {{"smb://nas/media/", "/run/gvfs/smb-share:server=nas,share=media"}};
  struct Case {
    std::string path;
    std::string expected;
  };
  // Surrounding blanks and trailing slashes are trimmed before the path is compared with the
  // listed mounts. A folder inside a mount is refused, so nobody can unmount a share by naming
  // something below its root.
  const std::vector<Case> cases{
      {"  ", "Mount path is required."},
      {"/run/gvfs/smb-share:server=nas,share=media/folder",
       "Not a mounted network share '/run/gvfs/smb-share:server=nas,share=media/folder'"},
      {" /tmp ", "Not a mounted network share '/tmp'"},
      {" /run/gvfs/smb-share:server=nas,share=media// ", "ok"},
  };
  for (const auto& c : cases) {
    auto status = disconnect_network_share(c.path, shares);
    EXPECT_EQ(status ? "ok" : status.error(), c.expected) << c.path;
  }
  // Of the four calls only the last may reach unmount(), and it does so with the trimmed path.
  EXPECT_EQ(shares.unmounted, std::vector<std::string>{"/run/gvfs/smb-share:server=nas,share=media"});
}

// GIO reads GIO_USE_VFS once per process, so this holds only where nothing used GIO before
// (CTest runs every test in its own process).
TEST(MountNetworkShare, WithoutGvfsSaysSo) {
  ::setenv("GIO_USE_VFS", "local", 1);
  // This call makes GIO settle on its file system, so the variable has to be set before it and can
  // be removed right after.
  GVfs* vfs = g_vfs_get_default();
  ::unsetenv("GIO_USE_VFS");
  // Another type here means that GIO had chosen earlier and ignored the variable; the expected
  // error could then not be relied on, so the test is skipped.
  if (G_OBJECT_TYPE_NAME(vfs) != std::string("GLocalVfs")) {
    GTEST_SKIP() << "GIO chose its file system before this test; run it alone, as CTest does";
  }
  auto mounted = mount_network_share(request("nas", "media"), platform::system_network_shares());
  ASSERT_FALSE(mounted);
  EXPECT_TRUE(mounted.error().starts_with("Network shares need gvfs in the user session: ")) << mounted.error();
}

}  // namespace
}  // namespace quorex::network_shares
