/*
 * Checks the writing and reading of audio tags and embedded covers, from the JSON form of the
 * input through write_audio_tags to the bytes on disk. Files are made by the ffmpeg command,
 * edited through write_audio_tags and then opened with TagLib directly, so the result is judged
 * independently of the code under test. Several tests cover refusals: a write that fails must
 * report its exact reason, leave the file byte for byte as it was and leave no temporary copy
 * beside it. Others damage file headers on purpose, or write one file from two threads.
 */
#include "services/media/audio_tags.h"
#include "services/media/adts_properties.h"

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "json/json.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "services/media/audio_file.h"
#include "services/media/media_fixture.h"
#include "services/metadata/audio_fields.h"
#include "services/metadata/metadata_service.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;

// Untagged audio written once by ffmpeg; each test copies what it changes.
class AudioFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The encoded files are shared by the whole suite, so tests must change copies and not these.
    // The pointer is static because gtest builds a new fixture object for each test.
    dir_ = new testing::TempDir;
    const std::string base = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.3 -map_metadata -1 ";
    // These options keep ffmpeg from writing an ID3v2 or ID3v1 tag, so a tag found later in a copy
    // was put there by the test or by the code under test.
    ASSERT_EQ(std::system((base + "-id3v2_version 0 -write_id3v1 0 '" + (dir_->path() / "plain.mp3").string() + "'").c_str()), 0);
    ASSERT_EQ(std::system((base + "'" + (dir_->path() / "plain.flac").string() + "'").c_str()), 0);
    ASSERT_EQ(std::system((base + "-c:a libvorbis '" + (dir_->path() / "plain.ogg").string() + "'").c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The extension picks the source: "shared.mp3" is a copy of plain.mp3. copy_file throws if the
  // target exists, so a test must not use the same name twice.
  fs::path copy_of(const std::string& name) {
    fs::path to = work_.path() / name;
    fs::copy_file(dir_->path() / ("plain" + fs::path(name).extension().string()), to);
    return to;
  }

  static Status write(const fs::path& path, std::map<std::string, std::string> fields,
                      CoverArtChoice cover = {}) {
    return write_audio_tags(WriteAudioTagsInput{path.string(), std::move(fields), std::move(cover)});
  }

  // Reads the ID3v2 tag alone, so a value that reached nothing but ID3v1 shows up as absent.
  static TagLib::PropertyMap id3v2_properties(const fs::path& path) {
    TagLib::MPEG::File f(path.c_str());
    return f.hasID3v2Tag() ? f.ID3v2Tag()->properties() : TagLib::PropertyMap{};
  }

  // A missing key gives "<absent>", which keeps it apart from a key with an empty text. Several
  // values are joined with ";", so a doubled title would read "Song;Song" and fail the comparison.
  static std::string prop(const TagLib::PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end()) return "<absent>";
    return it->second.toString(";").to8Bit(true);
  }

  // Takes raw picture bytes and encodes them, as the input carries base64. Cases that need
  // malformed base64 build the choice by hand instead.
  static CoverArtChoice replace_with(std::string mime, const std::string& bytes) {
    return {CoverArtChoice::State::replace, {std::move(mime), encode_base64(bytes)}};
  }

  static inline testing::TempDir* dir_ = nullptr;
  testing::TempDir work_;
};

TEST(WriteAudioTagsInputForm, ReadsObjectAndArrayFormsWithTheirMessages) {
  struct Case {
    const char* json;
    const char* expected;  // "ok:<state>:<fields>" or the message
  };
  // A missing coverArt leaves the cover unchanged, while an explicit null removes it. In the array
  // form the position carries the meaning, so all three elements are required: two are refused,
  // and a null in third place again means remove. The fields must be a map with string values in
  // both forms.
  const Case cases[] = {
      {R"({"path":"/m/a.flac","fields":{}})", "ok:unchanged:0"},
      {R"({"path":"/m/a.flac","fields":{"title":"x"},"coverArt":null})", "ok:remove:1"},
      {R"({"path":"/m/a.flac","fields":{},"coverArt":{"mimeType":"image/png","dataBase64":"AA=="}})", "ok:replace:0"},
      {R"({"path":"/m/a.flac","fields":{},"coverArt":["image/png","AA=="]})", "ok:replace:0"},
      {R"({"path":"a.mp3"})", "missing field `fields`"},
      {R"({"fields":{}})", "missing field `path`"},
      {R"({"path":"a.mp3","fields":{"title":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"path":"a.mp3","fields":["Title"]})", "invalid type: sequence, expected a map"},
      {R"({"path":"a.mp3","fields":null})", "invalid type: null, expected a map"},
      {R"({"path":"a.mp3","fields":{},"coverArt":{"mimeType":"image/png"}})", "missing field `dataBase64`"},
      {R"({"path":"a.mp3","fields":{},"coverArt":"image/png"})",
       "invalid type: string \"image/png\", expected struct WriteAudioCoverInput"},
      {R"(["a.mp3",{}])", "invalid length 2, expected struct WriteAudioTagsInput with 3 elements"},
      {R"(["a.mp3",{},null])", "ok:remove:0"},
      {R"(7)", "invalid type: integer `7`, expected struct WriteAudioTagsInput"},
  };
  for (const auto& c : cases) {
    auto read = json::from_value<WriteAudioTagsInput>(*json::parse(c.json));
    std::string got;
    if (read) {
      const char* state = read->cover_art.state == CoverArtChoice::State::unchanged ? "unchanged"
                          : read->cover_art.state == CoverArtChoice::State::remove  ? "remove"
                                                                                    : "replace";
      got = std::string("ok:") + state + ":" + std::to_string(read->fields.size());
    } else {
      got = read.error().display();
    }
    EXPECT_EQ(got, c.expected) << c.json;
  }
}

TEST_F(AudioFixtures, FieldWritesFollowTheNumberYearAndEmptyRules) {
  const auto mp3 = copy_of("a.mp3");
  // The title loses its outer spaces, "+007" is read as the number 7 and the date is cut to its
  // year. Number and total share one ID3v2 entry, giving "7/12". The sampleRate entry does not
  // make the write fail.
  ASSERT_TRUE(write(mp3, {{"title", " Song "}, {"albumArtist", "Band"}, {"trackNumber", "+007"},
                          {"trackTotal", "12"}, {"discNumber", "2"}, {"year", "1999-05-01"},
                          {"sampleRate", "1"}}));
  auto props = id3v2_properties(mp3);
  EXPECT_EQ(prop(props, "TITLE"), "Song");
  EXPECT_EQ(prop(props, "ALBUMARTIST"), "Band");
  EXPECT_EQ(prop(props, "TRACKNUMBER"), "7/12");
  EXPECT_EQ(prop(props, "DISCNUMBER"), "2");
  EXPECT_EQ(prop(props, "DATE"), "1999");

  // A number with a total, a sign or too many digits changes nothing; empty texts remove,
  // except for the title, which is kept empty.
  ASSERT_TRUE(write(mp3, {{"trackNumber", "3/9"}, {"discNumber", "-1"}, {"trackTotal", "4294967296"},
                          {"albumArtist", ""}, {"title", ""}}));
  props = id3v2_properties(mp3);
  EXPECT_EQ(prop(props, "TRACKNUMBER"), "7/12");
  EXPECT_EQ(prop(props, "DISCNUMBER"), "2");
  EXPECT_EQ(prop(props, "ALBUMARTIST"), "<absent>");
  // Number and total must both be emptied for the shared entry to disappear.
  ASSERT_TRUE(write(mp3, {{"trackNumber", ""}, {"trackTotal", ""}}));
  EXPECT_EQ(prop(id3v2_properties(mp3), "TRACKNUMBER"), "<absent>");

  TagLib::MPEG::File f(mp3.c_str());
  ASSERT_TRUE(f.hasID3v2Tag());
  EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), 4u);
}

// A title both tags hold reads once, and a save of another field leaves it as the file had it.
TEST_F(AudioFixtures, AnAlbumSaveKeepsATitleBothTagsShare) {
  const auto mp3 = copy_of("shared.mp3");
  {
    // Passing true creates the tag when the file has none, which is the case for a fresh copy.
    TagLib::MPEG::File f(mp3.c_str());
    f.ID3v2Tag(true)->setTitle("Song");
    f.ID3v1Tag(true)->setTitle("Song");
    ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::ID3v1, TagLib::File::StripNone,
                       TagLib::ID3v2::v4));
  }
  // One save may hide a fault that builds up: if the title were read from both tags and written
  // back joined, it would grow from round to round.
  for (int save = 0; save < 3; ++save) {
    const auto fields = metadata::read_audio_fields(mp3);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at("Title"), "Song");
    ASSERT_TRUE(write(mp3, {{"album", "Album " + std::to_string(save)}}));
  }
  auto props = id3v2_properties(mp3);
  EXPECT_EQ(prop(props, "TITLE"), "Song");
  EXPECT_EQ(prop(props, "ALBUM"), "Album 2");
}

// A changed field reads back as typed from a file that also carries ID3v1: the old tag takes the
// text, or is emptied where it cannot hold it, and never adds a second, older text.
TEST_F(AudioFixtures, AFieldSavedIntoAnMp3WithId3v1ReadsBackAsTyped) {
  struct Case {
    std::string field, key, value, id3v1;
  };
  const std::string long_album = "An Album Whose Name Is Longer Than Thirty Bytes";
  // ID3v1 holds 30 bytes of Latin-1 per text. "Second Album" has 12 and fits; the long name has 47
  // and does not. The third value is short enough, but its check mark lies outside Latin-1. The
  // last case empties a field, which must clear the old tag too, or "The Band" would come back on
  // reading.
  const std::vector<Case> cases{
      {"album", "Album", "Second Album", "Second Album"},
      {"album", "Album", long_album, ""},
      {"title", "Title", "Caf\xC3\xA9 \xE2\x9C\x93", ""},
      {"artist", "Artist", "", ""},
  };
  for (const auto& c : cases) {
    // The value's length is part of the name because two cases share the field "album": they
    // become album12.mp3 and album47.mp3, and copy_of needs distinct targets.
    const auto mp3 = copy_of(c.field + std::to_string(c.value.size()) + ".mp3");
    {
      TagLib::MPEG::File f(mp3.c_str());
      // The casts give both tags the common base type that the initializer list needs, so one loop
      // fills them alike.
      for (TagLib::Tag* tag : {static_cast<TagLib::Tag*>(f.ID3v2Tag(true)), static_cast<TagLib::Tag*>(f.ID3v1Tag(true))}) {
        tag->setTitle("Song");
        tag->setArtist("The Band");
        tag->setAlbum("First Album");
      }
      ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::ID3v1, TagLib::File::StripNone,
                         TagLib::ID3v2::v4));
    }
    ASSERT_TRUE(write(mp3, {{c.field, c.value}}));
    const auto fields = metadata::read_audio_fields(mp3);
    ASSERT_TRUE(fields);
    const auto read = fields->find(c.key);
    // A field that is missing and one that is empty count as the same here, which the emptied
    // artist relies on.
    EXPECT_EQ(read == fields->end() ? "" : read->second, c.value) << c.value;
    TagLib::MPEG::File f(mp3.c_str());
    ASSERT_TRUE(f.hasID3v1Tag());
    const auto props = f.ID3v1Tag()->properties();
    // TagLib's property keys are upper case, unlike the keys read_audio_fields returns.
    const auto v1 = props.find(c.key == "Album" ? "ALBUM" : c.key == "Title" ? "TITLE" : "ARTIST");
    EXPECT_EQ(v1 == props.end() ? "" : media::utf8(v1->second.front()), c.id3v1) << c.value;
    // The fields nobody changed stay in both tags.
    EXPECT_EQ(fields->at(c.key == "Title" ? "Album" : "Title"), c.key == "Title" ? "First Album" : "Song");
  }
}

TEST_F(AudioFixtures, YearReplacesTheFirstFourCharactersOfARecordingDate) {
  const auto flac = copy_of("a.flac");
  ASSERT_TRUE(write(flac, {{"recordingDate", "2001-02-03"}, {"trackNumber", "5"}, {"trackTotal", "9"}}));
  // The year is written over a stored date, not in place of it: "2001-02-03" keeps "-02-03" and
  // becomes "1987-02-03".
  ASSERT_TRUE(write(flac, {{"year", "1987"}}));
  TagLib::FLAC::File f(flac.c_str());
  auto props = f.xiphComment()->properties();
  EXPECT_EQ(prop(props, "DATE"), "1987-02-03");
  // In a FLAC comment the number and its total are two separate entries, where ID3v2 has "5/9" in
  // one.
  EXPECT_EQ(prop(props, "TRACKNUMBER"), "5");
  EXPECT_EQ(prop(props, "TRACKTOTAL"), "9");
}

TEST_F(AudioFixtures, CoverChoicesReplaceOrRemoveOnlyFrontAndBackCovers) {
  const auto mp3 = copy_of("a.mp3");
  ASSERT_TRUE(write(mp3, {{"title", "t"}}));
  {
    TagLib::MPEG::File f(mp3.c_str());
    for (auto type : {TagLib::ID3v2::AttachedPictureFrame::BackCover, TagLib::ID3v2::AttachedPictureFrame::BandLogo}) {
      // addFrame hands the frame to the tag, which deletes it, so it must be created with new and
      // not deleted here.
      auto* pic = new TagLib::ID3v2::AttachedPictureFrame;
      pic->setType(type);
      pic->setMimeType("image/png");
      // The length is passed explicitly: 8 signature bytes and 4 for "logo" make 12.
      pic->setPicture(TagLib::ByteVector("\x89PNG\r\n\x1a\nlogo", 12));
      f.ID3v2Tag()->addFrame(pic);
    }
    ASSERT_TRUE(f.save());
  }
  // The type is accepted with spaces, in upper case and as "jpg", and is stored as image/jpeg.
  ASSERT_TRUE(write(mp3, {}, replace_with("  IMAGE/JPG ", "\xFF\xD8\xFF jpeg")));
  auto cover = read_embedded_audio_cover(mp3.string());
  ASSERT_TRUE(cover && *cover);
  EXPECT_EQ((*cover)->mime_type, "image/jpeg");
  EXPECT_EQ((*cover)->data_base64, encode_base64("\xFF\xD8\xFF jpeg"));

  ASSERT_TRUE(write(mp3, {}, CoverArtChoice{CoverArtChoice::State::remove, {}}));
  TagLib::MPEG::File f(mp3.c_str());
  auto frames = f.ID3v2Tag()->frameList("APIC");
  // The back cover added above and the new front cover are both gone; the band logo is of neither
  // type and stays.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames.front())->type(),
            TagLib::ID3v2::AttachedPictureFrame::BandLogo);
  // The band logo alone is still a cover to show: its stored type names it.
  auto logo = read_embedded_audio_cover(mp3.string());
  ASSERT_TRUE(logo && *logo);
  EXPECT_EQ((*logo)->mime_type, "image/png");
}

// An Ogg file's pictures live in its comment block: a band logo stays through replacing the front
// cover twice and removing it, and each picture is freed once (AddressSanitizer builds catch a
// picture freed twice, used after it was freed, or never freed).
TEST_F(AudioFixtures, OggCoverChoicesKeepTheOtherPictures) {
  const auto ogg = copy_of("a.ogg");
  // The bytes are copied into strings because the listed pictures belong to the file object, which
  // is destroyed when the lambda returns.
  auto pictures = [&] {
    TagLib::Ogg::Vorbis::File f(ogg.c_str());
    std::vector<std::pair<int, std::string>> out;
    const auto list = f.tag()->pictureList();
    for (const auto* pic : list) {
      out.emplace_back(pic->type(), std::string(pic->data().data(), pic->data().size()));
    }
    return out;
  };
  {
    TagLib::Ogg::Vorbis::File f(ogg.c_str());
    // addPicture takes ownership of the picture, so it is not deleted here.
    auto* logo = new TagLib::FLAC::Picture;
    logo->setType(TagLib::FLAC::Picture::BandLogo);
    logo->setMimeType("image/png");
    logo->setData(TagLib::ByteVector("\x89PNG logo", 9));
    f.tag()->addPicture(logo);
    ASSERT_TRUE(f.save());
  }
  const std::pair<int, std::string> logo{TagLib::FLAC::Picture::BandLogo, "\x89PNG logo"};
  for (const std::string jpeg : {"\xFF\xD8\xFF first", "\xFF\xD8\xFF second"}) {
    ASSERT_TRUE(write(ogg, {{"title", "t"}}, replace_with("image/jpeg", jpeg)));
    // Comparing the whole list catches a first cover left behind by the second replacement, and
    // also fixes the order: the kept logo comes first and the new cover is appended.
    EXPECT_EQ(pictures(), (std::vector<std::pair<int, std::string>>{logo, {TagLib::FLAC::Picture::FrontCover, jpeg}}));
  }
  auto cover = read_embedded_audio_cover(ogg.string());
  ASSERT_TRUE(cover && *cover);
  EXPECT_EQ((*cover)->data_base64, encode_base64("\xFF\xD8\xFF second"));

  ASSERT_TRUE(write(ogg, {}, CoverArtChoice{CoverArtChoice::State::remove, {}}));
  EXPECT_EQ(pictures(), (std::vector<std::pair<int, std::string>>{logo}));
}

TEST_F(AudioFixtures, RefusedWritesLeaveTheFileByteForByte) {
  const auto mp3 = copy_of("a.mp3");
  // This file has an ID3v1 tag but no ID3v2 tag and is refused, although a copy with no tag at all
  // can be written.
  const auto id3v1_only = copy_of("v1.mp3");
  {
    TagLib::MPEG::File f(id3v1_only.c_str());
    f.ID3v1Tag(true)->setTitle("old");
    ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v1));
  }
  struct Case {
    fs::path path;
    CoverArtChoice cover;
    std::string message;
  };
  // The limit message covers both ends of the range: no bytes at all and one byte above
  // kMaxCoverBytes. The type is checked without regard to case and reported in lower case. "AAA"
  // fails in decoding, as base64 comes in groups of 4.
  const std::vector<Case> cases{
      {mp3, replace_with("image/webp", "RIFF0000WEBP"), "WebP embedded cover is not supported for write"},
      {mp3, replace_with("Image/TIFF", "II*\0"), "Unsupported cover MIME type: image/tiff"},
      {mp3, {CoverArtChoice::State::replace, {"image/png", ""}}, "Cover art exceeds size limit"},
      {mp3, replace_with("image/png", std::string(kMaxCoverBytes + 1, 'x')), "Cover art exceeds size limit"},
      {mp3, {CoverArtChoice::State::replace, {"image/png", "AAA"}}, "Invalid cover art data: invalid length 3, not a multiple of 4"},
      {id3v1_only, {}, "Failed to access primary tag"},
      {work_.path() / "missing.mp3", {}, "File does not exist"},
      {work_.path(), {}, "Path is not a file"},
  };
  for (const auto& c : cases) {
    // The directory and the missing file have no bytes to compare, so an empty string stands in
    // and the later comparison is skipped.
    const auto before = fs::is_regular_file(c.path) ? file_bytes(c.path) : "";
    auto result = write(c.path, {{"title", "new"}}, c.cover);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
    if (fs::is_regular_file(c.path)) {
      EXPECT_EQ(file_bytes(c.path), before) << c.message;
    }
  }
  // Exactly the limit is accepted.
  EXPECT_TRUE(write(mp3, {}, replace_with("image/png", std::string(kMaxCoverBytes, 'x'))));
  // No temporary copy is left beside the files.
  for (const auto& entry : fs::directory_iterator(work_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

TEST_F(AudioFixtures, AFailedSaveLeavesTheFileByteForByte) {
  const auto mp3 = copy_of("a.mp3");
  ASSERT_TRUE(write(mp3, {{"title", "old"}}));
  const auto before = file_bytes(mp3);
  // Declared outside the block so that the size limit is lifted again before the checks below run.
  Status result;
  {
    // The disk fills up while the edited copy grows by the new cover.
    testing::FileSizeLimit limit(before.size() + 1000);
    // The 64 KiB cover cannot fit into the 1000 bytes of room, so the save runs out of space after
    // the file has been opened and edited.
    result = write(mp3, {{"title", "new"}}, replace_with("image/png", std::string(64 * 1024, 'p')));
  }
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Failed to save audio tags: ")) << result.error();
  EXPECT_EQ(file_bytes(mp3), before);
  // One entry in the directory means that the unfinished copy was deleted.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator{}), 1);
}

// An Ogg page of stream 1 whose one segment claims `segment` bytes, with `body` after it.
std::string ogg_page(char type, char sequence, unsigned char segment, const std::string& body) {
  // The seven zero bytes after the sequence are its three upper bytes and a four byte checksum,
  // which is left at zero. The count of segments is 1. The segment size is taken as given and not
  // compared with the body, which lets a caller build a page that claims too much.
  return std::string("OggS\0", 5) + type + std::string(8, '\0') + std::string("\x01\0\0\0", 4) + sequence +
         std::string(7, '\0') + '\x01' + static_cast<char>(segment) + body;
}

// TagLib's in-memory save moved a negative count of bytes on these and corrupted the heap.
TEST_F(AudioFixtures, FilesWhoseTagsClaimMoreThanTheyHoldAreRefusedOnSave) {
  const std::string vorbis_id = std::string("\x01vorbis\0\0\0\0\x02\x44\xac\0\0\0\0\0\0\0\xf4\x01\0\0\0\0\0\xb8\x01", 30);
  const std::string comment_start = std::string("\x03vorbis\0\0\0\0\0\0\0\0\x01\0", 17);
  struct Case {
    std::string name;
    std::string bytes;
    CoverArtChoice cover;
  };
  // "ID3" is the start of a tag whose header should take 10 bytes. In the Ogg file the first page
  // is consistent, 30 bytes claimed and 30 present, while the second claims 60 and holds 17.
  const std::vector<Case> cases{
      {"id3.mp3", "ID3", {}},
      {"short.ogg", ogg_page('\x02', 0, 30, vorbis_id) + ogg_page('\0', 1, 60, comment_start),
       replace_with("image/png", "\x89PNG\r\n\x1a\n" + std::string(5000, 'p'))},
  };
  for (const auto& c : cases) {
    const auto path = work_.path() / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    auto result = write(path, {{"title", "new"}}, c.cover);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(),
              "Failed to save audio tags: the file's tags or headers claim more bytes than the file holds");
    EXPECT_EQ(file_bytes(path), c.bytes) << c.name;
  }
  // Two entries are the two damaged files themselves, with no temporary copy beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator{}), 2);
}

// TagLib rewrote every entry the table claimed, growing the file in memory for minutes.
TEST_F(AudioFixtures, AnMp4WhoseChunkTableClaimsMoreEntriesThanItHoldsIsRefusedOnSave) {
  const auto m4a = work_.path() / "a.m4a";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=duration=0.05 -c:a aac '" + m4a.string() + "'").c_str()), 0);
  auto bytes = file_bytes(m4a);
  const auto table = bytes.find("stco");
  ASSERT_NE(table, std::string::npos);
  // After the type come 4 bytes of version and flags and then the entry count, so the count sits 8
  // bytes past the start of "stco". The new value, 0x04000001, claims 67,108,865 entries.
  bytes.replace(table + 8, 4, std::string("\x04\0\0\x01", 4));
  std::ofstream(m4a, std::ios::binary | std::ios::trunc) << bytes;
  const auto started = std::chrono::steady_clock::now();
  auto result = write(m4a, {{"title", "new"}}, replace_with("image/png", "\x89PNG\r\n\x1a\n" + std::string(5000, 'p')));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to save audio tags: the file's tags or headers claim more bytes than the file holds");
  // A refusal after going through the claimed entries would carry the right message but take far
  // longer, so the time is checked as well.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(file_bytes(m4a), bytes);
}

// TagLib followed each box by its declared size past its parent or the file's end, and rewrote
// every entry of a table that claimed millions: seconds and hundreds of MiB before the answer.
TEST_F(AudioFixtures, AnMp4WhoseBoxesRunPastTheirParentOrTheFileIsRefusedOnSave) {
  const auto made = work_.path() / "made.m4a";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=duration=0.05 -c:a aac '" + made.string() + "'").c_str()),
            0);
  const auto original = file_bytes(made);
  fs::remove(made);
  // MP4 sizes and counts are big endian: 0x04000000 is stored as the bytes 4, 0, 0, 0. The bytes
  // are overwritten in place, so the file keeps its length and the boxes keep their offsets.
  auto set_be32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  // A box begins with its 4 byte size, followed by its type, so its start lies 4 bytes before the
  // name. The search runs over the undamaged original, and the offset holds for the copies because
  // damage does not move anything.
  auto box = [&](std::string_view type) {
    const auto at = original.find(type);
    EXPECT_NE(at, std::string::npos) << type;
    return at - 4;
  };
  struct Case {
    std::string name;
    std::function<void(std::string&)> damage;
  };
  const std::vector<Case> cases{
      {"a table past its parent claiming 67 million entries",
       [&](std::string& b) {
         // The size is stretched to the end of the file, beyond the parent box. The entry count at
         // offset 12, after size, type and version, then claims 0x04000000 = 67,108,864 entries.
         set_be32(b, box("stco"), static_cast<std::uint32_t>(b.size() - box("stco")));
         set_be32(b, box("stco") + 12, 0x04000000);
       }},
      {"the movie box past the end of the file",
       [&](std::string& b) { set_be32(b, box("moov"), static_cast<std::uint32_t>(b.size() - box("moov") + 4096)); }},
      {"a track box past its parent", [&](std::string& b) {
         set_be32(b, box("trak"), static_cast<std::uint32_t>(b.size() - box("trak") + 16));
       }},
      {"a table to the end of the file inside its parent", [&](std::string& b) { set_be32(b, box("stco"), 0); }},
      {"a header shorter than itself", [&](std::string& b) { set_be32(b, box("stbl"), 4); }},
  };
  for (const auto& c : cases) {
    // Every case starts again from the undamaged bytes, so the damages do not add up.
    auto bytes = original;
    c.damage(bytes);
    const auto path = work_.path() / "a.m4a";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const auto started = std::chrono::steady_clock::now();
    auto result = write(path, {{"title", "new"}}, replace_with("image/png", "\x89PNG\r\n\x1a\n" + std::string(5000, 'p')));
    ASSERT_FALSE(result) << c.name;
    // Refused before the tag library saves, or already by its reading.
    EXPECT_TRUE(result.error() ==
                    "Failed to save audio tags: the file's tags or headers claim more bytes than the file holds" ||
                result.error() == "Failed to read audio metadata: not a valid audio file")
        << c.name << ": " << result.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
    EXPECT_EQ(file_bytes(path), bytes) << c.name;
  }
  // The file as made still saves.
  const auto path = work_.path() / "a.m4a";
  // Without this check, code that refused every MP4 would pass all the cases above.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
  EXPECT_TRUE(write(path, {{"title", "new"}}));
}

TEST_F(AudioFixtures, ConcurrentWritesToOneFileKeepBothChanges) {
  const auto flac = copy_of("a.flac");
  for (int round = 0; round < 5; ++round) {
    const std::string a = "artist" + std::to_string(round), b = "album" + std::to_string(round);
    // Both writes rewrite the same file. If they were not serialized, each could start from the
    // old content and the later one would drop the other's field. The large cover makes the first
    // write slower, which gives them more time to overlap.
    std::thread first([&] { EXPECT_TRUE(write(flac, {{"artist", a}}, replace_with("image/png", std::string(200000, 'a')))); });
    std::thread second([&] { EXPECT_TRUE(write(flac, {{"album", b}})); });
    first.join();
    second.join();
    TagLib::FLAC::File f(flac.c_str());
    ASSERT_TRUE(f.isValid());
    auto props = f.xiphComment()->properties();
    // The values carry the round number, so a lost change shows the text of the round before and
    // is not mistaken for a kept one.
    EXPECT_EQ(prop(props, "ARTIST"), a);
    EXPECT_EQ(prop(props, "ALBUM"), b);
  }
}

TEST_F(AudioFixtures, EmbeddedCoverPrefersTheFrontCoverAndRefusesOversizedOnes) {
  const auto mp3 = copy_of("a.mp3");
  // Replaces all pictures of the file with the given ones, so calls do not build on one another.
  auto add_pictures = [&](std::vector<std::tuple<TagLib::ID3v2::AttachedPictureFrame::Type, std::string, std::string>> pics) {
    TagLib::MPEG::File f(mp3.c_str());
    auto* tag = f.ID3v2Tag(true);
    // The list is copied before the loop, because removeFrame changes the tag's own list; passing
    // true also deletes the frame.
    const auto frames = tag->frameList("APIC");
    for (auto* frame : frames) tag->removeFrame(frame, true);
    for (auto& [type, mime, data] : pics) {
      auto* pic = new TagLib::ID3v2::AttachedPictureFrame;
      pic->setType(type);
      pic->setMimeType(mime);
      pic->setPicture(TagLib::ByteVector(data.data(), unsigned(data.size())));
      tag->addFrame(pic);
    }
    ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4));
  };
  using P = TagLib::ID3v2::AttachedPictureFrame;
  // A file without a picture is a success that holds no cover, not an error.
  EXPECT_EQ(*read_embedded_audio_cover(mp3.string()), std::nullopt);

  // The back cover is stored first, so taking the first picture would fail here.
  add_pictures({{P::BackCover, "image/jpeg", "\xFF\xD8\xFF back"}, {P::FrontCover, "image/png", "\x89PNG front"}});
  auto cover = read_embedded_audio_cover(mp3.string());
  ASSERT_TRUE(cover && *cover);
  EXPECT_EQ((*cover)->mime_type, "image/png");
  EXPECT_EQ((*cover)->data_base64, encode_base64("\x89PNG front"));

  struct Sniff {
    std::string data;
    const char* mime;
  };
  // With an empty stored type the type is found from the first bytes of the picture, and bytes
  // that match no known format give application/octet-stream.
  for (const auto& s : {Sniff{"\xFF\xD8\xFF\xE0", "image/jpeg"}, Sniff{"GIF89a....", "image/gif"},
                        Sniff{"RIFF\x01\x02\x03\x04WEBPVP8 ", "image/webp"}, Sniff{"plain", "application/octet-stream"}}) {
    add_pictures({{P::Other, "", s.data}});
    cover = read_embedded_audio_cover(mp3.string());
    ASSERT_TRUE(cover && *cover);
    EXPECT_EQ((*cover)->mime_type, s.mime);
  }

  // The 9 MiB front cover is over the limit, and the small back cover is not used in its place:
  // the answer is no cover at all.
  add_pictures({{P::FrontCover, "image/png", std::string(9 * 1024 * 1024, 'f')}, {P::BackCover, "image/png", "small"}});
  EXPECT_EQ(*read_embedded_audio_cover(mp3.string()), std::nullopt);
}

// A raw AAC stream carries ID3v2 only: one that has it is written, one without is refused.
TEST(AacTagWrites, WriteTheID3v2TagAndRefuseAStreamWithoutOne) {
  testing::TempDir dir;
  const auto tagged = dir.path() / "tagged.aac";
  const auto plain = dir.path() / "plain.aac";
  const std::string base = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -c:a aac ";
  // ffmpeg writes an ID3v2 tag to raw AAC when asked to, so the two commands yield one stream with
  // a tag and one without.
  ASSERT_EQ(std::system((base + "-write_id3v2 1 -metadata title=old '" + tagged.string() + "'").c_str()), 0);
  ASSERT_EQ(std::system((base + "-map_metadata -1 '" + plain.string() + "'").c_str()), 0);

  ASSERT_TRUE(write_audio_tags(WriteAudioTagsInput{tagged.string(), {{"title", "new"}, {"trackNumber", "4"}, {"trackTotal", "12"}}, {}}));
  {
    TagLib::MPEG::File f(tagged.c_str());
    ASSERT_TRUE(f.hasID3v2Tag());
    EXPECT_EQ(f.ID3v2Tag()->title().to8Bit(true), "new");
    EXPECT_EQ(f.ID3v2Tag()->track(), 4u);
    // One TRCK frame holds the number and its total.
    EXPECT_EQ(f.ID3v2Tag()->frameList("TRCK").front()->toString().to8Bit(true), "4/12");
  }
  // The stream after the tag is intact.
  const auto stream = read_adts_properties(tagged);
  ASSERT_TRUE(stream);
  // AAC is stored in whole frames of 1024 samples and the encoder adds padding, so the length is
  // close to 500 ms but not exact.
  EXPECT_NEAR(double(stream->duration_ms), 500.0, 60.0);

  const auto before = file_bytes(plain);
  auto refused = write_audio_tags(WriteAudioTagsInput{plain.string(), {{"title", "new"}}, {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to access primary tag");
  EXPECT_EQ(file_bytes(plain), before);
}

TEST(CoverPicturePositions, FrontAndBackCoversInAscendingOrder) {
  struct Case {
    std::vector<int> types;
    std::vector<std::size_t> positions;
  };
  // The numbers are the picture types, 3 for a front and 4 for a back cover. Positions follow the
  // order of the list and do not put the front cover first: in 4, 8, 3 the matches are at 0 and 2.
  const std::vector<Case> cases = {
      {{4, 8, 3}, {0, 2}},  // back cover, artist, front cover
      {{0, 5, 8}, {}},
      {{}, {}},
      {{3, 3, 4}, {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(cover_picture_positions(c.types), c.positions);
}

TEST(AudioBase64, EncodesWithPadding) {
  EXPECT_EQ(encode_base64(""), "");
  EXPECT_EQ(encode_base64("f"), "Zg==");
  EXPECT_EQ(encode_base64("fo"), "Zm8=");
  EXPECT_EQ(encode_base64("foo"), "Zm9v");
  // The last input needs the character "/", which tells the standard alphabet from the URL one,
  // and its 4 bytes leave one over, hence two padding signs.
  EXPECT_EQ(encode_base64("\xFF\xFE\xFD\xFC"), "//79/A==");
}

TEST_F(AudioFixtures, CommandsAnswerThroughTheChannel) {
  testing::TestApp app;
  // The cover command shares the metadata service's lanes.
  app.app().manage(metadata::new_metadata_service_state({}));
  const auto mp3 = copy_of("c.mp3");
  // The input is given in its array form, path, fields and cover, and a successful write answers
  // null.
  EXPECT_EQ(testing::shown(app.call_json("write_audio_tags_cmd",
                                         R"({"input":[")" + mp3.string() + R"(",{"title":"Via channel"},{"mimeType":"image/png","dataBase64":"iVBORw0KGgo="}]})")),
            "null");
  EXPECT_EQ(prop(id3v2_properties(mp3), "TITLE"), "Via channel");
  // The answer names its keys mime_type and data_base64, while the input uses mimeType and
  // dataBase64.
  EXPECT_EQ(testing::shown(app.call_json("get_embedded_audio_cover_cmd", R"({"path":")" + mp3.string() + R"("})")),
            R"({"mime_type":"image/png","data_base64":"iVBORw0KGgo="})");
  // The arguments are refused while being read, before the path matters, so /x.mp3 need not exist.
  EXPECT_EQ(testing::shown(app.call_json("write_audio_tags_cmd", R"({"input":{"path":"/x.mp3","fields":{"title":5}}})")),
            "error: invalid args `input` for command `write_audio_tags_cmd`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(testing::shown(app.call_json("get_embedded_audio_cover_cmd", R"({"path":")" + work_.path().string() + R"("})")),
            "error: Path is not a file");
}

}  // namespace
}  // namespace quorex::media
