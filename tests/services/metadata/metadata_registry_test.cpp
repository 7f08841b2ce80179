/*
 * Covers the way from a file name to its metadata: the extension picks a kind, the registry
 * dispatches to a reader, and the reader returns text fields. The registry is built without either
 * external tool, so these results come from the built-in readers alone. Further tests call the
 * line counter, the ExifTool output parser and the file system reader directly, since each has
 * limits of its own. Throughout, an empty map, an error and "no extractor" are three different
 * answers.
 */
#include "services/metadata/metadata_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "json/read.h"
#include "services/metadata/exiftool_metadata.h"
#include "services/metadata/file_system_metadata.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// The stream closes on return, so a reader called next sees every byte; binary mode keeps line
// feeds as given.
void write_fixture(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct KindCase {
  std::string name;
  MetadataKind kind;
};

// Only the part after the last dot counts: "view.blade.php" is code through "php", while
// "archive.tar.gz" is nothing through "gz". A leading dot starts a name, not an extension, and a
// name that is not valid UTF-8 has no kind even when it ends in ".rs".
TEST(MetadataRegistry, KindComesFromTheLowerCasedExtensionAlone) {
  auto registry = build_metadata_extractors(std::nullopt, std::nullopt);
  const std::vector<KindCase> cases = {
      {"Movie.MP4", MetadataKind::video},       {"track.ogg", MetadataKind::video},
      {"photo.CR3", MetadataKind::camera_raw},  {"IMG_0001.CR2", MetadataKind::camera_raw},
      {"a.jpeg", MetadataKind::image},          {"song.flac", MetadataKind::audio},
      {"main.RS", MetadataKind::code},          {"view.blade.php", MetadataKind::code},
      {"photo.heic", MetadataKind::none},       {"Dockerfile", MetadataKind::none},
      {".gitignore", MetadataKind::none},       {"archive.tar.gz", MetadataKind::none},
      {"README", MetadataKind::none},           {std::string("bad\xff.rs"), MetadataKind::none},
      {"x.C++", MetadataKind::code},            {"deploy.tool-versions", MetadataKind::code},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_metadata_kind(*registry, "/some/dir/" + c.name), c.kind) << c.name;
  }
}

// A file that no reader claims is a successful outcome with its own alternative, so callers can
// tell it from a reader that found nothing.
TEST(MetadataRegistry, DispatchGivesNoExtractorForUnclaimedFilesAndNeverTheFileSystemReader) {
  testing::TempDir dir;
  auto registry = build_metadata_extractors(std::nullopt, std::nullopt);
  for (const auto* name : {"README", ".gitignore", "notes.txt"}) {
    write_fixture(dir.path() / name, "a\n");
    auto outcome = run_metadata_extractor(*registry, dir.path() / name);
    ASSERT_TRUE(outcome) << name;
    EXPECT_TRUE(std::holds_alternative<NoExtractor>(*outcome)) << name;
  }
  // Without an ExifTool a RAW file is an empty map, not a failure.
  write_fixture(dir.path() / "x.nef", "raw");
  auto raw = run_metadata_extractor(*registry, dir.path() / "x.nef");
  ASSERT_TRUE(raw);
  ASSERT_TRUE(std::holds_alternative<TimedMetadata>(*raw));
  EXPECT_TRUE(std::get<TimedMetadata>(*raw).fields.empty());
}

// The extension "ogg" is classified as video, so a file without a picture stream has to reach the
// audio tags by way of that kind.
TEST(MetadataRegistry, AnOggFileHoldingAudioAloneIsReadForItsTags) {
  testing::TempDir dir;
  // No ffprobe here: the video reader would give nothing.
  auto registry = build_metadata_extractors(std::nullopt, std::nullopt);
  for (const auto* codec : {"libvorbis", "libopus"}) {
    const auto song = dir.path() / (std::string(codec) + ".ogg");
    const std::string command = std::string("ffmpeg -v error -y -f lavfi -i sine=duration=0.3 -c:a ") + codec +
                                " -metadata 'title=Ogg Song' '" + song.string() + "'";
    // The sample is made by the ffmpeg found on the PATH with both encoders built in; without them
    // the test stops here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto outcome = run_metadata_extractor(*registry, song);
    ASSERT_TRUE(outcome) << codec << ": " << outcome.error();
    ASSERT_TRUE(std::holds_alternative<TimedMetadata>(*outcome)) << codec;
    const auto& fields = std::get<TimedMetadata>(*outcome).fields;
    // Checked first because at() throws on a missing key, which would hide the codec being tested.
    ASSERT_TRUE(fields.contains("Title")) << codec;
    EXPECT_EQ(fields.at("Title"), "Ogg Song") << codec;
  }
}

struct LineCase {
  std::string content;
  std::string expected;  // the LineCount, or "" for an empty map
};

// The limit includes its last byte: 10485759 characters and a line feed are exactly 10 MiB and
// count as one line, while one byte more gives an empty map. An unfinished last line counts, so
// "a\nb\nc" has 3 and "a\nb\n" has 2.
TEST(CodeLineCount, CountsLinesWithOrWithoutAFinalLineFeedUpToTenMiB) {
  testing::TempDir dir;
  const std::size_t limit = 10 * 1024 * 1024;
  const std::vector<LineCase> cases = {
      {"", "0"},
      {"a\nb\nc", "3"},
      {"a\nb\n", "2"},
      {"\n\n", "2"},
      {std::string(limit - 1, 'x') + "\n", "1"},
      {std::string(limit, 'x') + "\n", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto path = dir.path() / ("f" + std::to_string(n++) + ".rs");
    write_fixture(path, c.content);
    auto fields = count_code_lines(path);
    // Failures print the size, since two of the contents are about 10 MiB long.
    ASSERT_TRUE(fields) << c.content.size();
    if (c.expected.empty()) {
      EXPECT_TRUE(fields->empty()) << c.content.size();
    } else {
      EXPECT_EQ(*fields, (MetadataMap{{"LineCount", c.expected}})) << c.content.size();
    }
  }
  // A missing file is an error with a reason, unlike a file that is too large.
  EXPECT_EQ(count_code_lines(dir.path() / "missing.rs").error().rfind("Failed to read file metadata: ", 0), 0u);
}

// A plain open for reading blocks on a pipe until someone writes to it. Nobody does here, so a
// counter that opened it that way would hang the test.
TEST(CodeLineCount, ANamedPipeNamedLikeSourceGivesAnEmptyMapWithoutWaiting) {
  testing::TempDir dir;
  const auto fifo = dir.path() / "pipe.rs";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto fields = count_code_lines(fifo);
  ASSERT_TRUE(fields);
  EXPECT_TRUE(fields->empty());
}

struct ValueCase {
  std::string json;
  std::optional<std::string> text;
};

// Strings are trimmed, and blank ones count as having no text, like null and objects. A whole
// fraction loses its decimals (2.0 becomes "2"). Arrays join the elements that have text, nested
// ones included, so [[1, 2], 3] gives "1, 2, 3".
TEST(ExifToolValues, TextFormsOfEveryJsonKind) {
  const std::vector<ValueCase> cases = {
      {"true", "true"},       {"false", "false"},   {"6000", "6000"},
      {"-3", "-3"},           {"0.5", "0.5"},       {"2.0", "2"},
      {"\"  Canon \"", "Canon"}, {"\"   \"", std::nullopt}, {"\"\"", std::nullopt},
      {"null", std::nullopt}, {"{\"a\":1}", std::nullopt}, {"[1, null, \"a\"]", "1, a"},
      {"[null, \" \"]", std::nullopt}, {"[[1, 2], 3]", "1, 2, 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exif_value_text(*json::parse(c.json)), c.text) << c.json;
  }
}

// The outer elements stay separate and only inner arrays are joined: in the last case [1, [2,
// null]] becomes the single entry "1, 2", followed by the trimmed "a".
TEST(ExifToolValues, ListTextKeepsTheElementsThatHaveTextInOrder) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {R"([null, "  ", 3, ["x"]])", {"3", "x"}},
      {R"([null, null])", {}},
      {R"([[1, [2, null]], " a "])", {"1, 2", "a"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(exiftool_list_text(*json::parse(text)), expected) << text;
}

struct OutputCase {
  std::string output;
  MetadataMap fields;
};

// Width and Height are filled in from other tags only when absent: ImageWidth 6000 also gives
// Width 6000, but an existing Width of 10 stays despite ImageWidth 20. For Height, ExifImageHeight
// 30 is preferred to RawImageFullHeight 40. SourceFile and ExifTool are dropped, and output of
// another shape gives an empty map instead of an error.
TEST(ExifToolValues, FieldsOfTheFirstObjectWithCommonDimensions) {
  const std::vector<OutputCase> cases = {
      {R"([{"SourceFile":"/a.cr2","ExifTool":"x","ImageWidth":6000,"Make":"  Canon  "}])",
       {{"ImageWidth", "6000"}, {"Width", "6000"}, {"Make", "Canon"}}},
      {R"([{"Width":10,"ImageWidth":20,"ExifImageHeight":30,"RawImageFullHeight":40}])",
       {{"Width", "10"}, {"ImageWidth", "20"}, {"ExifImageHeight", "30"}, {"RawImageFullHeight", "40"},
        {"Height", "30"}}},
      {R"([{"Make":"A"},{"Make":"B"}])", {{"Make", "A"}}},
      {R"([])", {}},
      {R"(["text"])", {}},
      {R"({"Make":"A"})", {}},
      {"not json", {}},
      {R"([{"SourceFile":"/a"}])", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(exiftool_fields(c.output), c.fields) << c.output;
}

TEST(FileSystemMetadata, NameExtensionSizeTypeAndTimes) {
  testing::TempDir dir;
  write_fixture(dir.path() / "Report.Final.PDF", "12345");
  auto fields = file_system_metadata(dir.path() / "Report.Final.PDF");
  EXPECT_EQ(fields["FileName"], "Report.Final.PDF");
  // The extension keeps its case here, although classification lower-cases it.
  EXPECT_EQ(fields["Extension"], "PDF");
  EXPECT_EQ(fields["Size"], "5");
  EXPECT_EQ(fields["IsFile"], "true");
  EXPECT_EQ(fields["IsDir"], "false");
  EXPECT_FALSE(fields["Modified"].empty());
  // This file was never created, so only what the name itself tells is returned; the leading dot
  // again gives no extension.
  auto missing = file_system_metadata(dir.path() / ".hidden");
  EXPECT_EQ(missing, (MetadataMap{{"FileName", ".hidden"}}));
}

}  // namespace
}  // namespace quorex::metadata
