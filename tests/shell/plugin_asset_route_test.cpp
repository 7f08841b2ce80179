// A plug-in's asset address is asked of the plug-in guard on every request, so what its path
// leads to when the page loads it decides, not what it led to when the address was given.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/plugin_call_guard.h"
#include "core/quorex_home.h"
#include "services/plugins/plugin_state.h"
#include "shell/access.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/server.h"
#include "support/home_env.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::shell {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The stream is a temporary, so the bytes are flushed and the file closed when the statement ends,
// before a request can read it.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the real server with the real plug-in guard and asks it over HTTP. One folder lies inside
// Quorex Home and one outside, and the files differ in content, so a response body tells which
// file was read.
class PluginAssetRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home::ensure_quorex_home_layout());
    // Canonical paths hold no links, so the only links a request meets are those that a test
    // makes.
    home_ = fs::canonical(*home::resolve_quorex_home());
    out_ = fs::canonical(outside_.path());
    put(home_ / "state" / "secret.png", "home secret");
    put(home_ / "state" / "notes" / "cover.png", "home cover");
    put(out_ / "notes" / "cover.png", "my cover");
    services::plugins::PluginTrustState trust;
    // One plug-in may read, one may write and one is approved with no permissions. acme.unknown is
    // left out on purpose and used below.
    trust.approved_permissions = {
        {"acme.reader", {"filesystem.read"}}, {"acme.writer", {"filesystem.write"}}, {"acme.plain", {}}};
    ASSERT_TRUE(services::plugins::save_plugin_trust_state(trust));
    server_ = std::make_unique<Server>(
        app_.app().io(), app_.app(), access_, assets_, events_,
        Server::Routes{commands::invoke_handler, [](CommandRequest&& request) { request.reply.error("none"); }, {}, {},
                       commands::open_plugin_asset});
    // Port 0 lets the system choose a free port; get() connects to the one returned.
    port_ = *server_->listen(0);
    grant_ = access_.register_window("main");
  }

  // Makes a new connection for each request and blocks until the answer is complete, so the app's
  // io context has to run on another thread.
  http::response<http::string_body> get(const std::string& target) {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
    http::request<http::string_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    // Sends the window's own secret, so a refusal in these tests is about the plug-in or the path
    // and not about a missing session.
    request.set(http::field::cookie, "quorex_s_main=" + grant_.secret);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  // The address the window makes for a plug-in: its id and the grant made for the id `granted`.
  std::string address(const fs::path& path, const std::string& plugin, std::optional<std::string> granted = {}) const {
    // Passing a different granted id builds a mismatched address: plugin=acme.reader with the
    // grant of acme.plain, for example.
    return bare(path) + "?plugin=" + plugin + "&grant=" + access_.plugin_asset_grant(granted.value_or(plugin));
  }

  static std::string bare(const fs::path& path) {
    // Drops the route's last character because the absolute path brings its own leading slash.
    return std::string(kLocalFileRoute.substr(0, kLocalFileRoute.size() - 1)) + path.string();
  }

  testing::HomeEnv env_;
  testing::TempDir outside_;
  testing::TestApp app_;
  AccessControl access_;
  EventHub events_;
  AssetTable assets_;
  // Declared after the app, access, events and assets it refers to, so it is destroyed before
  // them.
  std::unique_ptr<Server> server_;
  unsigned short port_ = 0;
  AccessControl::Grant grant_;
  fs::path home_;
  fs::path out_;
};

TEST_F(PluginAssetRoute, AnAddressGivenOutIsRefusedOnceItsPathLeadsIntoQuorexHome) {
  const fs::path cover = out_ / "notes" / "cover.png";
  // The same address is used for the whole test; only what lies on disk behind it changes.
  const auto given = address(cover, "acme.reader");
  auto first = get(given);
  ASSERT_EQ(first.result(), http::status::ok) << first.body();
  EXPECT_EQ(first.body(), "my cover");
  EXPECT_TRUE(std::string(first["Content-Security-Policy"]).starts_with("sandbox"));

  struct Swap {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Swap> swaps{
      {"the file becomes a link to a file in the home",
       [&] {
         fs::remove(cover);
         fs::create_symlink(home_ / "state" / "secret.png", cover);
       }},
      {"its folder becomes a link to a folder in the home",
       [&] {
         fs::remove_all(out_ / "notes");
         fs::create_directory_symlink(home_ / "state" / "notes", out_ / "notes");
       }},
      {"its folder becomes a link to the home's folder above a same-named file",
       [&] {
         // Here notes/cover.png leads to cover.png at the top of the home. That file has to exist,
         // or the request could be refused merely for a missing file.
         fs::remove_all(out_ / "notes");
         put(home_ / "cover.png", "home top");
         fs::create_directory_symlink(home_, out_ / "notes");
       }},
  };
  for (const auto& swap : swaps) {
    // Undoes the previous swap. If notes is now a link, remove_all deletes the link and leaves the
    // folder in the home alone.
    fs::remove_all(out_ / "notes");
    put(cover, "my cover");
    // Shows that the address works again, so the refusal that follows can come only from the swap.
    ASSERT_EQ(get(given).result(), http::status::ok) << swap.what;
    swap.make();
    auto answer = get(given);
    EXPECT_EQ(answer.result(), http::status::forbidden) << swap.what;
    // The message names the path as it was asked for, not the place it leads to.
    EXPECT_EQ(answer.body(), "Plugins cannot reach inside Quorex Home: " + cover.string()) << swap.what;
  }
}

TEST_F(PluginAssetRoute, EachRequestAsksTheGuardWhoMayReadWhat) {
  put(out_ / "a.png", "a");
  struct Case {
    std::string target;
    http::status status;
    std::string body;
  };
  // An empty body means that only the status is compared. Write permission is enough to read. A
  // missing file is forbidden, whereas a folder passes the guard and then is not found.
  // /proc/self/root leads to the root directory, so that case reaches the secret by another
  // spelling; relative_path() is needed because joining an absolute path would discard the prefix.
  const std::vector<Case> cases{
      {address(out_ / "a.png", "acme.reader"), http::status::ok, "a"},
      {address(out_ / "a.png", "acme.writer"), http::status::ok, "a"},
      {address(out_ / "a.png", "acme.plain"), http::status::forbidden,
       "Permission denied: asset addresses need filesystem.read"},
      {address(out_ / "a.png", "acme.unknown"), http::status::forbidden, "Plugin acme.unknown has no approved permissions"},
      {address(out_ / "a.png", ""), http::status::forbidden, ""},
      // A plug-in that types an address decides nothing by leaving its id or its grant out, or by
      // naming a plug-in that may read.
      {bare(out_ / "a.png"), http::status::forbidden, "Local file addresses are the program's own"},
      {bare(home_ / "state" / "secret.png"), http::status::forbidden, "Local file addresses are the program's own"},
      {bare(out_ / "a.png") + "?plugin=acme.reader", http::status::forbidden, "This address was not made for plugin acme.reader"},
      {address(out_ / "a.png", "acme.reader", "acme.plain"), http::status::forbidden,
       "This address was not made for plugin acme.reader"},
      {address(home_ / "state" / "secret.png", "acme.reader"), http::status::forbidden,
       "Plugins cannot reach inside Quorex Home: " + (home_ / "state" / "secret.png").string()},
      {address(fs::path("/proc/self/root") / home_.relative_path() / "state" / "secret.png", "acme.reader"),
       http::status::forbidden, ""},
      {address(out_ / "missing.png", "acme.reader"), http::status::forbidden, ""},
      {address(out_, "acme.reader"), http::status::not_found, ""},
  };
  for (const auto& c : cases) {
    auto answer = get(c.target);
    EXPECT_EQ(answer.result(), c.status) << c.target;
    if (!c.body.empty()) EXPECT_EQ(answer.body(), c.body) << c.target;
    // Checked for every case, including those whose body is not compared.
    EXPECT_NE(answer.body(), "home secret") << c.target;
  }
}

}  // namespace
}  // namespace quorex::shell
