/*
 * Covers the two ways of bringing in an external image: bytes carried in the JSON body and a URL
 * to download. The byte tests look at both the reply and the destination folder, while the URL
 * tests stop at errors raised before a fetch.
 */
#include "commands/external_image_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

TEST(SaveExternalImageBytesCmd, WritesTheBytesAndNamesAMissingSource) {
  testing::TempDir dir;
  testing::TestApp app;
  // The content holds a zero byte, a byte that is not valid UTF-8 and a newline, which would
  // expose any handling as text.
  const std::string body =
      R"({"destDir":")" + dir.path().string() + R"(","suggestedFilename":"a.png","content":[0,255,10]})";
  EXPECT_EQ(shown(app.call_json("save_external_image_bytes_cmd", body)),
            R"({"source":"external image","destination":")" + (dir.path() / "a.png").string() +
                R"(","success":true,"error":null,"was_renamed":null})");
  std::ifstream in(dir.path() / "a.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is spelled out because the literal starts with a NUL, and without it the expected
  // string would be empty.
  EXPECT_EQ(bytes, std::string("\0\xff\n", 3));
}

TEST(SaveExternalImageBytesCmd, ContentMustBeBytes) {
  testing::TempDir dir;
  testing::TestApp app;
  // 256 and -1 lie just outside the range of a byte, and the last case is a string where an array
  // is expected.
  for (const char* content : {"[256]", "[-1]", "\"abc\""}) {
    const std::string body = R"({"destDir":")" + dir.path().string() + R"(","content":)" + content + "}";
    EXPECT_TRUE(shown(app.call_json("save_external_image_bytes_cmd", body))
                    .starts_with("error: invalid args `content` for command `save_external_image_bytes_cmd`: "))
        << content;
  }
  // The arguments are rejected before anything is created, so the folder stays empty.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DownloadExternalImageCmd, ChecksTheAddressBeforeFetching) {
  testing::TempDir dir;
  testing::TestApp app;
  const std::string body = R"({"destDir":")" + dir.path().string() + R"(","url":"ftp://127.0.0.1/a.png"})";
  EXPECT_EQ(shown(app.call_json("download_external_image_cmd", body)),
            "error: Only HTTP and HTTPS image URLs can be imported");
  EXPECT_EQ(shown(app.call_json("download_external_image_cmd", R"({"destDir":"/tmp"})")),
            "error: invalid args `url` for command `download_external_image_cmd`: command download_external_image_cmd "
            "missing required key url");
}

}  // namespace
}  // namespace quorex::commands
