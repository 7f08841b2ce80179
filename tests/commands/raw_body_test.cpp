/*
 * Checks the commands that take a raw request body and read their arguments from `X-Quorex-*`
 * headers. The header readers are tried on their own first, then the write commands are called in
 * process through the test app, and last the commands run behind a server on a loopback port,
 * where a body can reach the disk while it is still arriving. Each fixture gives its test a
 * temporary folder, so listing that folder shows the written file and any leftover alike. Failures
 * are compared by their text, which makes the wording, and the order in which checks run, part of
 * what is tested.
 */
#include "commands/raw_body.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "commands/command_table.h"
#include "core/blake3_hash.h"
#include "shell/access.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/server.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "services/media/media_fixture.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;
using testing::TempDir;
using testing::TestApp;

// Takes a list of pairs and not a map, so a test can add one name twice in a chosen order, as the
// repeated `X-Quorex-Path` case does.
shell::Headers headers(std::initializer_list<std::pair<std::string, std::string>> entries) {
  shell::Headers out;
  for (const auto& [name, value] : entries) out.add(name, value);
  return out;
}

// Folds value and error into one string, so a single table column can hold either outcome. An
// 8-bit value is promoted to int by `std::to_string`, so 12 shows as "12" and not as a character.
std::string shown_result(const auto& result) {
  if (!result) return "error: " + result.error();
  return std::to_string(*result);
}

// One header text with the outcome expected at each width. Both readers get the same text, so a
// row shows where the two widths part.
struct NumberCase {
  std::string value;
  std::string u32;
  std::string u8;
};

TEST(HeaderNumbers, ReadDecimalDigitsWithinTheirWidth) {
  const std::string digit = "error: Invalid `X-Quorex-Size` header: invalid digit found in string";
  const std::string digit8 = "error: Invalid `X-Quorex-Quality` header: invalid digit found in string";
  // The limits come in pairs: 255 fits 8 bits and 256 does not, 4294967295 fits 32 bits and
  // 4294967296 does not. One leading plus and leading zeros are accepted, but a minus is an
  // invalid digit even in "-0". Empty text has a message of its own, while a lone sign counts as
  // an invalid digit.
  const std::vector<NumberCase> cases{
      {"+12", "12", "12"},
      {"007", "7", "7"},
      {"255", "255", "255"},
      {"256", "256", "error: Invalid `X-Quorex-Quality` header: number too large to fit in target type"},
      {"4294967295", "4294967295", "error: Invalid `X-Quorex-Quality` header: number too large to fit in target type"},
      {"4294967296", "error: Invalid `X-Quorex-Size` header: number too large to fit in target type",
       "error: Invalid `X-Quorex-Quality` header: number too large to fit in target type"},
      {"", "error: Invalid `X-Quorex-Size` header: cannot parse integer from empty string",
       "error: Invalid `X-Quorex-Quality` header: cannot parse integer from empty string"},
      {"-0", digit, digit8},
      {"+", digit, digit8},
      {"-", digit, digit8},
      {"1.5", digit, digit8},
      {" 1", digit, digit8},
      {"++1", digit, digit8},
  };
  for (const auto& c : cases) {
    // The names are set in lower and in upper case, while the messages spell them `X-Quorex-...`.
    // The lookup must therefore ignore case, and the message must not echo the spelling that was
    // sent.
    auto h = headers({{"x-quorex-size", c.value}, {"X-QUOREX-QUALITY", c.value}});
    EXPECT_EQ(shown_result(read_header_u32(h, kSizeHeader)), c.u32) << c.value;
    EXPECT_EQ(shown_result(read_header_u8(h, kQualityHeader)), c.u8) << c.value;
  }
  // An absent header is told apart from an empty one, which gives the "empty string" parse error
  // in the table.
  EXPECT_EQ(shown_result(read_header_u32(headers({}), kSizeHeader)), "error: Missing `X-Quorex-Size` header");
}

TEST(HeaderText, AcceptsTabsAndVisibleAsciiOnly) {
  EXPECT_EQ(*read_required_header(headers({{"x-quorex-path", "a\tb"}}), kPathHeader), "a\tb");
  // When a name is repeated, the value added first is the one read.
  EXPECT_EQ(*read_required_header(headers({{"X-Quorex-Path", "first"}, {"X-Quorex-Path", "second"}}), kPathHeader),
            "first");
  // The length 3 keeps the NUL inside the last sample; built from the literal alone, the string
  // would end after "a". The others cover a line feed, DEL and a letter outside ASCII.
  for (const std::string& bad : std::vector<std::string>{"a\nb", "a\x7f", "caf\xC3\xA9", std::string("a\0b", 3)}) {
    EXPECT_EQ(read_required_header(headers({{"X-Quorex-Path", bad}}), kPathHeader).error(),
              "Invalid `X-Quorex-Path` header: failed to convert header to a str");
  }
}

TEST(PathHeader, PercentDecodesToUtf8) {
  // Decoding is plain percent-decoding: "+" stays a plus, and a percent sign without two hex
  // digits after it stays as text. UTF-8 is checked on the decoded bytes. 0xFF can't start a
  // sequence, so it is invalid, while 0xC3 opens a two-byte sequence that ends too early, so it is
  // incomplete.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"C%3A%5Cdocs%5Ca%20b.bin", "C:\\docs\\a b.bin"},
      {"%2Fhome%2Fada%2F%C3%A9t%C3%A9.txt", "/home/ada/\xC3\xA9t\xC3\xA9.txt"},
      {"50%25", "50%"},
      {"a+b", "a+b"},
      {"%zz", "%zz"},
      {"x%4", "x%4"},
      {"%FF", "error: Invalid `X-Quorex-Path` encoding: invalid utf-8 sequence of 1 bytes from index 0"},
      {"%C3", "error: Invalid `X-Quorex-Path` encoding: incomplete utf-8 byte sequence from index 0"},
  };
  for (const auto& [encoded, expected] : cases) {
    auto path = read_path_header(headers({{"X-Quorex-Path", encoded}}));
    EXPECT_EQ(path ? *path : "error: " + path.error(), expected) << encoded;
  }
}

// Reads in binary mode so that NUL bytes and line ends come back unchanged. A file that can't be
// opened also gives empty text.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Works byte by byte, so "/" becomes %2F and a UTF-8 "é" becomes %C3%A9. The loop variable is
// `unsigned char` because `std::isalnum` is undefined for negative values, and because a byte such
// as 0xC3 must be formatted as two digits.
std::string encoded(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

shell::Bytes bytes(const std::string& text) { return shell::Bytes(text.begin(), text.end()); }

// Calls commands directly on the app, with no HTTP in between, so a test chooses whether the body
// arrives as bytes or as parsed JSON.
class RawBodyWrites : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  // Gives the outcome as text: a successful binary write shows as `null`, and a failure starts
  // with "error: ".
  std::string write(const std::string& command, shell::RequestBody body, shell::Headers h) {
    return shown(app_.call(command, std::move(body), nullptr, std::move(h)));
  }
  // Sends all three headers every time, so "no revision expected" is expressed by empty text and
  // not by leaving the header out.
  std::string plugin_write(const std::string& path, const std::string& content, const std::string& expected,
                           const std::string& overwrite) {
    return write("write_plugin_binary_file_cmd", bytes(content),
                 headers({{"X-Quorex-Path", encoded(path)},
                          {"X-Quorex-Expected-Revision", expected},
                          {"X-Quorex-Overwrite", overwrite}}));
  }

  // Declared before the app and so destroyed after it: the folder is still there while the app
  // shuts down.
  TempDir dir_;
  TestApp app_;
};

TEST_F(RawBodyWrites, HeadersAreCheckedBeforeTheBodyAndNothingIsWritten) {
  const auto json_body = *json::parse(R"({"path":"/tmp/x"})");
  for (const char* command : {"write_binary_file_cmd", "write_plugin_binary_file_cmd"}) {
    // Two things are wrong here, the missing header and the JSON body. The header's message must
    // win, which fixes the order of the checks; the next call supplies the header and so reaches
    // the body check.
    EXPECT_EQ(write(command, json_body, {}), "error: Missing `X-Quorex-Path` header") << command;
    EXPECT_EQ(write(command, json_body, headers({{"x-quorex-path", encoded(at("a.bin"))}})),
              "error: Request body must be raw bytes")
        << command;
    EXPECT_EQ(write(command, bytes("x"), headers({{"X-Quorex-Path", "%FF"}})),
              "error: Invalid `X-Quorex-Path` encoding: invalid utf-8 sequence of 1 bytes from index 0");
    EXPECT_EQ(write(command, bytes("x"), headers({{"X-Quorex-Path", "%C3"}})),
              "error: Invalid `X-Quorex-Path` encoding: incomplete utf-8 byte sequence from index 0");
    // The path is sent unencoded on purpose: `encoded` would turn the line feed into %0A, which is
    // valid header text.
    EXPECT_EQ(write(command, bytes("x"), headers({{"X-Quorex-Path", at("a.bin") + "\n"}})),
              "error: Invalid `X-Quorex-Path` header: failed to convert header to a str");
    EXPECT_EQ(write(command, bytes("x"), headers({{"X-Quorex-Path", "a.bin"}})),
              "error: Failed to write file 'a.bin': path is not absolute");
    // "%00" is plain ASCII and passes the header check, so the NUL is found only after decoding.
    // The message carries the real NUL byte, which is why the expected text is built with
    // `std::string(1, '\0')`.
    EXPECT_EQ(write(command, bytes("x"), headers({{"X-Quorex-Path", encoded(at("a.bin")) + "%00.png"}})),
              "error: Failed to write file '" + at("a.bin") + std::string(1, '\0') +
                  ".png': path contains a NUL byte");
  }
  // Several of the refused calls named a.bin inside this folder, so an empty folder shows that
  // none of them created it.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(RawBodyWrites, BinaryWriteReplacesTheFileWhole) {
  const std::string path = at("sheet one.xlsx");
  // The length 5 keeps the leading NUL in the string. 0xFF is not valid UTF-8, so a write that
  // treated the body as text would not give these bytes back.
  const std::string content("\0\x01\xFFPK", 5);
  EXPECT_EQ(write("write_binary_file_cmd", bytes(content), headers({{"X-Quorex-Path", encoded(path)}})), "null");
  EXPECT_EQ(slurp(path), content);
  // An empty body is a valid write: it leaves an empty file in place of the five bytes written
  // before.
  EXPECT_EQ(write("write_binary_file_cmd", shell::Bytes{}, headers({{"X-Quorex-Path", encoded(path)}})), "null");
  EXPECT_EQ(slurp(path), "");
  // The parent folder does not exist, and the command reports that instead of creating it.
  const std::string nowhere = at("missing/x.bin");
  EXPECT_EQ(write("write_binary_file_cmd", bytes("x"), headers({{"X-Quorex-Path", encoded(nowhere)}})),
            "error: Failed to write file '" + nowhere + "': No such file or directory (os error 2)");
}

// Takes one file from absent to "v1", "v2" and empty, so the calls depend on their order. The
// expected revision is the hash of what should be on disk now, not of the content being sent.
TEST_F(RawBodyWrites, PluginBinaryWriteComparesTheExpectedRevision) {
  const std::string path = at("model.bin");
  const std::string saved_v1 = R"({"status":"saved","revision":")" + blake3_hex("v1") + "\"}";
  const std::string conflict_v1 = R"({"status":"conflict","actual_revision":")" + blake3_hex("v1") + "\"}";
  // No file exists yet, so a named revision can't match and the conflict reports null as the
  // actual one.
  EXPECT_EQ(plugin_write(path, "v1", blake3_hex("v1"), "false"), R"({"status":"conflict","actual_revision":null})");
  // An empty expected revision means that no file is expected: it creates the file here, and the
  // same call conflicts on the next line because the file now exists.
  EXPECT_EQ(plugin_write(path, "v1", "", "false"), saved_v1);
  EXPECT_EQ(plugin_write(path, "v2", "", "false"), conflict_v1);
  EXPECT_EQ(plugin_write(path, "v2", "caf\xC3\xA9", "false"), conflict_v1);  // unusable text: none expected

  std::string upper = blake3_hex("v1");
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Revisions are compared as exact text: the right hash in capitals still conflicts.
  EXPECT_EQ(plugin_write(path, "v2", upper, "false"), conflict_v1);
  // Just the exact text "true" forces a write. If one of these spellings did, the stale revision
  // would be ignored and the reply would be "saved".
  for (const char* not_true : {"True", "1", " true", "true ", "yes"}) {
    EXPECT_EQ(plugin_write(path, "v2", "stale", not_true), conflict_v1) << not_true;
  }
  EXPECT_EQ(slurp(path), "v1");
  EXPECT_EQ(plugin_write(path, "v2", blake3_hex("v1"), "false"),
            R"({"status":"saved","revision":")" + blake3_hex("v2") + "\"}");
  // With the overwrite on, the stale revision no longer matters. Empty content is still hashed and
  // reported like any other.
  EXPECT_EQ(plugin_write(path, "", "stale", "true"), R"({"status":"saved","revision":")" + blake3_hex("") + "\"}");
  EXPECT_EQ(slurp(path), "");

  fs::create_directory(at("folder"));
  // The failure comes from reading the target to compute its current revision, so the message
  // speaks of reading and not of writing.
  EXPECT_EQ(plugin_write(at("folder"), "x", "", "false"),
            "error: Failed to read file '" + at("folder") + "' for revision check: Is a directory (os error 21)");
}

// The same calls through the loopback server, as the page sends them.
class RawBodyOverLoopback : public ::testing::Test {
 protected:
  // Sets up what `post` relies on. Port 0 lets the system pick a free port, which `listen`
  // returns, and registering a window yields the secret that each request carries. Command
  // requests go to `invoke_handler`, and the second route answers with a fixed error.
  void SetUp() override {
    server_ = std::make_unique<shell::Server>(
        app_.app().io(), app_.app(), access_, assets_, events_,
        shell::Server::Routes{[](shell::CommandRequest&& request) { return invoke_handler(std::move(request)); },
                              [](shell::CommandRequest&& request) { request.reply.error("no plugins here"); },
                              raw_body_spool_path});
    port_ = *server_->listen(0);
    secret_ = access_.register_window("main").secret;
  }

  // Makes one blocking request on a connection of its own and returns the complete response. The
  // connection closes when the local stream is destroyed.
  boost::beast::http::response<boost::beast::http::string_body> post(
      const std::string& name, const std::string& body, const std::string& type,
      std::vector<std::pair<std::string, std::string>> extra) {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    boost::beast::tcp_stream stream(io);
    stream.connect(resolver.resolve("127.0.0.1", std::to_string(port_)));
    http::request<http::string_body> request{http::verb::post, "/ipc/" + name, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    request.set("X-Quorex-Secret", secret_);
    request.set(http::field::content_type, type);
    // `insert` adds a field even if the name is already present, where `set` would replace it.
    for (const auto& [key, value] : extra) request.insert(key, value);
    request.body() = body;
    // Derives Content-Length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  TempDir dir_;
  TestApp app_;
  shell::AccessControl access_;
  shell::EventHub events_;
  shell::AssetTable assets_;
  // Declared after the app, access, event and asset objects handed to it in `SetUp`, so it is
  // destroyed before them.
  std::unique_ptr<shell::Server> server_;
  unsigned short port_ = 0;
  std::string secret_;
};

TEST_F(RawBodyOverLoopback, WritesAndReadsRawBytes) {
  // The space and the accented letter make the path depend on percent-encoding in the header,
  // while the JSON request further down carries it as plain UTF-8.
  const std::string path = (dir_.path() / "é x.bin").string();
  // Holds a NUL, a byte that is not UTF-8 and the CR LF that HTTP uses as its line end, so the
  // body must be taken by length alone.
  const std::string content("\x00\x10\xFF\r\n", 5);
  auto saved = post("write_plugin_binary_file_cmd", content, "application/octet-stream",
                    {{"x-quorex-path", encoded(path)}, {"X-Quorex-Expected-Revision", ""}, {"X-Quorex-Overwrite", "false"}});
  EXPECT_EQ(saved.result_int(), 200);
  EXPECT_EQ(saved.body(), R"({"status":"saved","revision":")" + blake3_hex(content) + "\"}");

  auto read = post("read_plugin_binary_file_cmd", R"({"path":")" + path + "\"}", "application/json", {});
  EXPECT_EQ(read[boost::beast::http::field::content_type], "application/octet-stream");
  // The reply is the revision text followed at once by the file's bytes, with no separator.
  EXPECT_EQ(read.body(), blake3_hex(content) + content);

  // The path header is valid here; the JSON content type alone makes the body not raw. Over HTTP
  // the error arrives as a JSON string, hence the quotes inside the expected text.
  auto refused = post("write_binary_file_cmd", R"({"path":"x"})", "application/json", {{"X-Quorex-Path", encoded(path)}});
  EXPECT_EQ(refused.result_int(), 400);
  EXPECT_EQ(refused.body(), "\"Request body must be raw bytes\"");
  auto obs_text = post("write_binary_file_cmd", "x", "application/octet-stream", {{"X-Quorex-Path", "caf\xC3\xA9"}});
  EXPECT_EQ(obs_text.body(), "\"Invalid `X-Quorex-Path` header: failed to convert header to a str\"");
  // Neither refused call touched the file.
  EXPECT_EQ(slurp(path), content);
}

// The bytes of the files this process holds open below `folder`; none when it holds none.
std::optional<std::uintmax_t> staged_bytes_below(const fs::path& folder) {
  // A file without a name can't be found by listing its folder, so this looks at the process's own
  // descriptors. That works because the server runs inside the test process.
  std::optional<std::uintmax_t> bytes;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The added slash keeps a folder "/tmp/a" from matching "/tmp/ab/x". A descriptor can close
    // between the listing and this call; the error overload then returns an empty path, which is
    // skipped.
    if (!fs::read_symlink(fd.path(), error).string().starts_with(folder.string() + "/")) continue;
    struct stat info {};
    // `stat` follows the descriptor's link to the open file even when that file has no name. An
    // open file of zero length gives 0 and not an empty result, a difference the callers rely on.
    if (::stat(fd.path().c_str(), &info) == 0) bytes = bytes.value_or(0) + static_cast<std::uintmax_t>(info.st_size);
  }
  return bytes;
}

// The names in the folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, and the callers compare whole vectors.
  std::sort(names.begin(), names.end());
  return names;
}

// Polls up to 250 times with 20 ms between tries, about five seconds, then checks once more. It
// returns as soon as the condition holds, so the long limit costs time just on failure.
bool eventually(const std::function<bool()>& holds) {
  for (int i = 0; i < 250; ++i) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return holds();
}

TEST_F(RawBodyOverLoopback, StreamedWritesStageUnnamedInTheTargetFolderAndLeaveNoTemporary) {
  namespace http = boost::beast::http;
  const std::string path = (dir_.path() / "big.bin").string();
  const std::string content(3 << 20, 'q');
  // The request is written by hand so that the test can stop in the middle of the body. The text
  // ends right after "Content-Length: ", and each upload adds its own length and the blank line.
  const std::string head = "POST /ipc/write_binary_file_cmd HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\nX-Quorex-Secret: " + secret_ + "\r\nContent-Type: application/octet-stream\r\n" +
                           "X-Quorex-Path: " + encoded(path) + "\r\nContent-Length: ";
  // The body is staged in the target's folder without a name there.
  auto staged = [&](std::uintmax_t bytes) {
    // Both must hold: the folder lists nothing but the target, if that exists yet, and an open
    // file below it has at least `bytes` bytes. A temporary with a name would raise the count and
    // fail the check.
    const auto held = staged_bytes_below(dir_.path());
    return names_in(dir_.path()).size() == (fs::exists(path) ? 1u : 0u) && held && *held >= bytes;
  };
  {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port_));
    boost::asio::write(stream, boost::asio::buffer(head + std::to_string(content.size()) + "\r\n\r\n"));
    // Sends 1,572,864 of the 3,145,728 bytes and pauses, so the server can't have finished the
    // request when the staging is checked.
    boost::asio::write(stream, boost::asio::buffer(content.substr(0, content.size() / 2)));
    // The body is on its way to disk, with no name beside the target, before the rest is sent.
    ASSERT_TRUE(eventually([&] { return staged(1); })) << fmt::format("{}", fmt::join(names_in(dir_.path()), ", "));
    boost::asio::write(stream, boost::asio::buffer(content.substr(content.size() / 2)));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response.body(), "null");
  }
  EXPECT_EQ(slurp(path), content);
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"big.bin"});

  // An upload cut off part-way leaves the file as it was and removes its temporary.
  {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port_));
    // Announces 1,000,000 bytes but sends 1,000, so the server is still waiting for the rest when
    // the stream leaves scope and the connection closes.
    boost::asio::write(stream, boost::asio::buffer(head + "1000000\r\n\r\n" + std::string(1000, 'x')));
    // Zero is enough here: the staging file just has to be open before the connection is dropped,
    // whether or not bytes have reached it.
    ASSERT_TRUE(eventually([&] { return staged(0); }));
  }
  // Waits until no descriptor below the folder is left. The negation tests for an empty optional,
  // so a file still open with 0 bytes would not pass.
  EXPECT_TRUE(eventually([&] { return !staged_bytes_below(dir_.path()); }));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(slurp(path), content);

  // The answers stay those of the in-memory write.
  const std::string nowhere = (dir_.path() / "missing" / "x.bin").string();
  auto refused = post("write_binary_file_cmd", "x", "application/octet-stream", {{"X-Quorex-Path", encoded(nowhere)}});
  EXPECT_EQ(refused.body(), "\"Failed to write file '" + nowhere + "': No such file or directory (os error 2)\"");
  // The overwrite header is left out, and its absence does not force the write: the empty expected
  // revision conflicts with the existing file.
  auto conflict = post("write_plugin_binary_file_cmd", "v2", "application/octet-stream",
                       {{"X-Quorex-Path", encoded(path)}, {"X-Quorex-Expected-Revision", ""}});
  EXPECT_EQ(conflict.body(), R"({"status":"conflict","actual_revision":")" + blake3_hex(content) + "\"}");
  EXPECT_TRUE(eventually([&] { return names_in(dir_.path()) == std::vector<std::string>{"big.bin"}; }));
}


TEST_F(RawBodyOverLoopback, AnEditedPictureComesAsStreamedPngBytesAndLeavesNoTemporary) {
  const fs::path png = dir_.path() / "pixels.png";
  testing::write_picture(png, 40, 30);
  const std::string bytes = slurp(png.string());
  // The picture was needed just for its bytes. Removing it leaves photo.jpg as the one name the
  // later folder checks may find.
  fs::remove(png);
  const std::string out = (dir_.path() / "photo.jpg").string();
  auto save = [&](const std::string& body, std::vector<std::pair<std::string, std::string>> headers) {
    return post("save_edited_image_cmd", body, "application/octet-stream", std::move(headers));
  };
  // The order matters, because the call without a width picks entries by index.
  const std::vector<std::pair<std::string, std::string>> args = {
      {"X-Quorex-Path", encoded(out)}, {"X-Quorex-Width", "40"}, {"X-Quorex-Height", "30"},
      {"X-Quorex-Format", "jpg"}, {"X-Quorex-Quality", "90"}};
  auto saved = save(bytes, args);
  EXPECT_EQ(saved.result_int(), 200) << saved.body();
  EXPECT_EQ(testing::picture_size(out), (media::PixelSize{40, 30}));
  // The streamed body's spool file is removed on the blocking pool, just after the reply.
  EXPECT_TRUE(eventually([&] { return names_in(dir_.path()) == std::vector<std::string>{"photo.jpg"}; }))
      << fmt::format("{}", fmt::join(names_in(dir_.path()), ", "));

  const std::string before = slurp(out);
  auto not_png = save("GIF89a not a png", args);
  EXPECT_EQ(not_png.result_int(), 400);
  EXPECT_TRUE(not_png.body().starts_with("\"Failed to load image from data: ")) << not_png.body();
  // Sends path, height and format, so width and quality are both absent. The message names the
  // width, which is therefore checked first.
  auto no_width = save(bytes, {args[0], args[2], args[3]});
  EXPECT_EQ(no_width.body(), "\"Missing `X-Quorex-Width` header\"");
  // Both refused saves left the earlier picture byte for byte as it was.
  EXPECT_EQ(slurp(out), before);
  EXPECT_TRUE(eventually([&] { return names_in(dir_.path()) == std::vector<std::string>{"photo.jpg"}; }));

  // The JSON form of the same call stays as it was.
  auto json = post("save_edited_image_cmd", R"({"imageData":"@@@@","width":1,"height":1,"outputPath":")" + out +
                                                R"(","format":"jpg","quality":90})",
                   "application/json", {});
  // "@" is outside the base64 alphabet, so the call fails while decoding `imageData`. Reaching
  // that point shows that the arguments came from the JSON body, as no argument headers were sent.
  EXPECT_TRUE(json.body().starts_with("\"Failed to decode base64 image data: ")) << json.body();
}

}  // namespace
}  // namespace quorex::commands
