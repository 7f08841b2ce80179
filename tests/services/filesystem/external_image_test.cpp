/*
 * Exercises importing an image into a folder, from bytes already in memory or from a URL, and
 * fetching one without saving it. The byte tests work on a temporary folder and check naming,
 * refusals and failed writes. The download tests run against a local server whose handler,
 * image_site, picks a canned answer by path, including redirects, oversized bodies and stalls.
 * Refusals arrive as the error of the Result, whereas a write that fails midway arrives as a value
 * with success set to false.
 */
#include "services/filesystem/external_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/file_size_limit.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace quorex::services {
namespace {

namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::TempDir;

// Binary mode keeps the bytes exact. A file that can't be opened reads as an empty string, so a
// missing file shows up as a content mismatch.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ExternalImageName, IsMadeSafe) {
  // The part after the last slash or backslash is kept, then leading and trailing dots and spaces
  // go, and forbidden characters become underscores: a/b\c:d?.jpg ends as c_d_.jpg. U+0085 takes
  // two bytes in UTF-8 yet yields one underscore. A bare reserved device name gets a leading
  // underscore, while con.png and com0 pass unchanged. When nothing remains, the name is
  // dropped-image.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"photo.png", "photo.png"},
      {"a/b\\c:d?.jpg", "c_d_.jpg"},
      {"..png", "png"},
      {" . .hidden.jpg. ", "hidden.jpg"},
      {"..", "dropped-image"},
      {"../../etc/passwd", "passwd"},
      {"x\x01y\x7f\u0085z.png", "x_y__z.png"},
      {"<*|\">", "_____"},
      {"CON", "_CON"},
      {"lpt9", "_lpt9"},
      {"com0", "com0"},
      {"con.png", "con.png"},
      {"   ", "dropped-image"},
      {"dir/", "dropped-image"},
      {std::nullopt, "dropped-image"},
  };
  for (const auto& [given, expected] : cases) {
    // The view points into the string held by the cases array, which outlives the call; nullopt
    // stands for no name given at all, as opposed to an empty one.
    std::optional<std::string_view> view;
    if (given) view = *given;
    EXPECT_EQ(sanitize_external_image_name(view), expected) << given.value_or("<none>");
  }
}

TEST(ExternalImageImport, TakenNamesMoveOnToTheNextFreeOne) {
  TempDir dir;
  std::ofstream(dir.path() / "photo.png") << "old";
  // fs::exists follows links and would call this name free. The import has to treat it as taken,
  // or the write could go through the link and create elsewhere.png.
  fs::create_symlink(dir.path() / "elsewhere.png", dir.path() / "photo (1).png");  // dangling

  auto first = save_external_image_bytes(dir.path(), "photo.png", "new", "drop");
  ASSERT_TRUE(first) << first.error();
  // The whole JSON text is compared, so field names, their order and the explicit null for error
  // are all part of what is checked.
  EXPECT_EQ(*json::to_json(*first), R"({"source":"drop","destination":")" + (dir.path() / "photo (2).png").string() +
                                        R"(","success":true,"error":null,"was_renamed":"photo (2).png"})");
  auto second = save_external_image_bytes(dir.path(), ".hidden", "x", "drop");
  ASSERT_TRUE(second);
  // Dropping the leading dot turns .hidden into hidden, yet that isn't reported as a rename;
  // was_renamed is set when a number had to be added because the name was taken.
  EXPECT_EQ(second->was_renamed, std::nullopt);
  auto third = save_external_image_bytes(dir.path(), ".hidden", "y", "drop");
  ASSERT_TRUE(third);
  // With no extension to stay in front of, the number goes at the very end.
  EXPECT_EQ(third->was_renamed, "hidden (1)");

  EXPECT_EQ(read_all(dir.path() / "photo.png"), "old");
  EXPECT_EQ(read_all(dir.path() / "photo (2).png"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.png"));
  EXPECT_EQ(read_all(dir.path() / "hidden"), "x");
  EXPECT_EQ(read_all(dir.path() / "hidden (1)"), "y");
}

TEST(ExternalImageImport, RefusalsComeBeforeAnyWrite) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  // One byte over the limit. Pairing it with a missing folder in the first check shows that the
  // size is judged before the destination is looked at.
  const std::string over(kExternalImageMaxBytes + 1, 'a');
  EXPECT_EQ(save_external_image_bytes(dir.path() / "missing", "a.png", over, "s").error(),
            "Image is too large to import");
  EXPECT_EQ(save_external_image_bytes(dir.path() / "missing", "a.png", "x", "s").error(),
            "Destination directory does not exist");
  EXPECT_EQ(save_external_image_bytes(dir.path() / "file", "a.png", "x", "s").error(),
            "Destination is not a directory");
  // The single entry is the file created above, so none of the refusals left anything behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ExternalImageImport, TheLimitItselfIsAccepted) {
  TempDir dir;
  // Together with the one-byte-over case this pins the boundary: exactly kExternalImageMaxBytes
  // passes, one more is refused.
  auto done = save_external_image_bytes(dir.path(), "big.bin", std::string(kExternalImageMaxBytes, 'a'), "s");
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(done->success);
  EXPECT_EQ(fs::file_size(dir.path() / "big.bin"), kExternalImageMaxBytes);
}

TEST(ExternalImageImport, AFailedWriteIsReportedInTheAnswerAndLeavesNothing) {
  TempDir dir;
  // Declared outside the block so the answer outlives disk_full, whose lifetime ends before the
  // checks below run. The placeholder failure would show if the assignment never happened.
  Result<file_ops::FileOperation> answer = fail("not run");
  {
    testing::FileSizeLimit disk_full(4);
    // The content is longer than the four bytes allowed, so the write starts and then fails
    // partway.
    answer = save_external_image_bytes(dir.path(), "a.png", "more than four bytes", "s");
  }
  // The Result holds a value even though the import failed; the failure is told by success and
  // error inside it, along with the destination that was meant.
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_FALSE(answer->success);
  EXPECT_EQ(answer->destination, (dir.path() / "a.png").string());
  EXPECT_EQ(answer->error, "Import failed: File too large (os error 27)");
  EXPECT_EQ(answer->was_renamed, std::nullopt);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Answers of a small image server, by path.
void image_site(const std::string& path, const HttpTestServer::Connection& out) {
  // The head must end with a line break, since Content-Length is appended straight after it,
  // followed by the blank line and the body.
  auto answer = [&](const std::string& head, const std::string& body) {
    out.send(head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  };
  if (path == "/cat.png") {
    answer("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n", "PNGDATA");
  } else if (path == "/images/") {
    answer("HTTP/1.1 200 OK\r\nContent-Type: image/webp; charset=binary\r\n", "WEBP");
  } else if (path == "/") {
    // The root path offers no file name, so the saved name has to come from this type, whose mixed
    // case must not matter.
    answer("HTTP/1.1 200 OK\r\nContent-Type: Image/JPEG\r\n", "JPEG");
  } else if (path == "/untyped/") {
    answer("HTTP/1.1 200 OK\r\n", "RAW");
  } else if (path == "/page.png") {
    answer("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n", "<html>");
  } else if (path == "/moved") {
    answer("HTTP/1.1 302 Found\r\nLocation: /cat.png\r\n", "");
  } else if (path == "/loop") {
    answer("HTTP/1.1 302 Found\r\nLocation: /loop\r\n", "");
  } else if (path == "/to-ftp") {
    answer("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/cat.png\r\n", "");
  } else if (path == "/announced-huge.png") {
    // The announced length is 100 * 1024 * 1024 + 1 bytes and no body follows, so the refusal must
    // rest on the header alone.
    out.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 104857601\r\n\r\n");
  } else if (path == "/endless.png") {
    // No Content-Length: the body runs until the connection closes.
    out.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
    const std::string block(1 << 20, 'x');
    // Sends up to 101 blocks of 1 MiB and stops as soon as send reports failure. The client has to
    // count what it receives, as no length was announced.
    for (int i = 0; i < 101 && out.send(block); ++i) {
    }
  } else if (path == "/silent.png") {
    // Nothing is sent before the stall, not even a status line, so the client fails while still
    // waiting for the answer.
    out.stall(std::chrono::seconds(10));
  } else if (path == "/stalls.png") {
    // The headers and 11 of the 100 announced bytes arrive first, so this failure falls in reading
    // the body and carries a different message.
    out.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\nonly a part");
    out.stall(std::chrono::seconds(10));
  } else {
    answer("HTTP/1.1 404 Not Found\r\n", "missing");
  }
}

// Gives each test its own server and empty folder.
class ImageDownload : public ::testing::Test {
 protected:
  Result<file_ops::FileOperation> download(const std::string& path, std::optional<std::string> name = std::nullopt) {
    ImageDownloadLimits limits;
    // Far below the server's ten-second stalls, so the client gives up first.
    limits.stall_timeout = std::chrono::seconds(1);
    return download_external_image(dir_.path(), server_.url(path), std::move(name), limits);
  }
  fs::path at(const std::string& name) const { return dir_.path() / name; }

  HttpTestServer server_{image_site};
  TempDir dir_;
};

TEST_F(ImageDownload, SavesTheImageUnderTheBestNameAtHand) {
  // A given name wins, then the last URL segment, then a name from the content type. The
  // redirected case is saved as moved, after the address asked for and not after its target
  // cat.png. All cases share one folder, so their file names must differ or numbering would set
  // in.
  const std::tuple<std::string, std::optional<std::string>, std::string, std::string> cases[] = {
      {"/cat.png", std::nullopt, "cat.png", "PNGDATA"}, {"/cat.png", "../kitten.png", "kitten.png", "PNGDATA"},
      {"/images/", std::nullopt, "images", "WEBP"},     {"/", std::nullopt, "dropped-image.jpg", "JPEG"},
      {"/untyped/", std::nullopt, "untyped", "RAW"},    {"/moved", std::nullopt, "moved", "PNGDATA"},
  };
  for (const auto& [path, name, file, body] : cases) {
    auto done = download(path, name);
    ASSERT_TRUE(done) << path << ": " << done.error();
    EXPECT_TRUE(done->success) << path;
    EXPECT_EQ(done->source, server_.url(path));
    EXPECT_EQ(done->destination, at(file).string());
    EXPECT_EQ(read_all(at(file)), body) << path;
  }
}

TEST_F(ImageDownload, RefusesWhatIsNoImageOrTooLarge) {
  const std::pair<std::string, std::string> cases[] = {
      {"/nothing.png", "Failed to download image: HTTP 404"},
      {"/page.png", "Dropped URL is not an image (text/html)"},
      {"/announced-huge.png", "Image is too large to import"},
      {"/endless.png", "Image is too large to import"},
  };
  for (const auto& [path, message] : cases) EXPECT_EQ(download(path).error(), message) << path;
  // The endless body is refused only after data has arrived, so this also shows that no partial
  // file stays.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(ImageDownload, FollowsOnlyAFewRedirectsAndOnlyToTheWeb) {
  EXPECT_EQ(download("/loop").error(), "Failed to download image: Maximum (5) redirects followed");
  // Only fragments are compared, which leaves the rest of the transfer message free to vary.
  const std::string to_ftp = download("/to-ftp").error();
  EXPECT_TRUE(to_ftp.starts_with("Failed to download image: ") && to_ftp.find("ftp") != std::string::npos &&
              to_ftp.find("not supported or disabled") != std::string::npos)
      << to_ftp;
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(ImageDownload, AStalledServerTimesOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"/silent.png", "Failed to download image: "},
      {"/stalls.png", "Failed to read downloaded image: "},
  };
  for (const auto& [path, message] : cases) {
    const auto started = std::chrono::steady_clock::now();
    auto done = download(path);
    ASSERT_FALSE(done) << path;
    // rfind with position 0 is a prefix test; the text after the prefix is left open.
    EXPECT_EQ(done.error().rfind(message, 0), 0u) << done.error();
    // Five seconds lies between the client's one-second limit and the server's ten-second stall,
    // so passing means the client ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << path;
  }
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(ImageDownload, ARemoteImageForThePageKeepsItsOwnBoundAndWritesNothing) {
  // The last field is the expected body when the flag is true and the expected error message when
  // it is false.
  const std::tuple<std::string, bool, std::string> cases[] = {
      {"/cat.png", true, "PNGDATA"},
      {"/untyped/", true, "RAW"},
      {"/page.png", false, "Dropped URL is not an image (text/html)"},
      {"/announced-huge.png", false, "Remote image is too large to show"},
      {"/endless.png", false, "Remote image is too large to show"},
      {"/nothing.png", false, "Failed to download image: HTTP 404"},
  };
  for (const auto& [path, fetched, expected] : cases) {
    auto image = fetch_external_image(server_.url(path), remote_image_limits());
    ASSERT_EQ(image.has_value(), fetched) << path;
    EXPECT_EQ(fetched ? image->bytes : image.error(), expected) << path;
  }
  // Fetching words its scheme refusal differently from importing, which speaks of image URLs that
  // can be imported.
  EXPECT_EQ(fetch_external_image("file:///etc/passwd", remote_image_limits()).error(),
            "Only HTTP and HTTPS images can be loaded");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST(ImageDownloadUrl, OnlyHttpAndHttpsAddresses) {
  TempDir dir;
  // No server is needed, as these addresses are refused for themselves: a scheme other than HTTP
  // or HTTPS gets one message, a missing scheme or host the other.
  const std::pair<std::string, std::string> cases[] = {
      {"ftp://127.0.0.1/cat.png", "Only HTTP and HTTPS image URLs can be imported"},
      {"file:///etc/passwd", "Only HTTP and HTTPS image URLs can be imported"},
      {"data:image/png;base64,AAAA", "Only HTTP and HTTPS image URLs can be imported"},
      {"cat.png", "Invalid image URL: "},
      {"http://", "Invalid image URL: "},
  };
  for (const auto& [url, message] : cases) {
    auto done = download_external_image(dir.path(), url, std::nullopt);
    ASSERT_FALSE(done) << url;
    EXPECT_EQ(done.error().rfind(message, 0), 0u) << url << ": " << done.error();
  }
}

}  // namespace
}  // namespace quorex::services
