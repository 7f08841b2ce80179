/*
 * Checks how audio tags and stream properties become a map of generic text fields. The suite makes
 * its fixtures once with ffmpeg, which must therefore be installed, and the tests share them
 * through a static directory. Tests that need unusual tags copy an untagged fixture into their own
 * directory, write to it with TagLib and read it back through read_audio_fields. The remaining
 * tests cover refused files, the year parser and the extractor that wraps the same reading.
 */
#include "services/metadata/audio_fields.h"

#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "services/metadata/audio_metadata.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// Gives a marker for a missing key, so that a table can expect absence and a field that is present
// but empty is not mistaken for it.
std::string value_of(const MetadataMap& fields, const std::string& key) {
  auto it = fields.find(key);
  return it == fields.end() ? "<absent>" : it->second;
}

// Joins the keys in the map's own order. The expected lists are alphabetical, so these checks also
// need the map to iterate sorted by key.
std::string keys_of(const MetadataMap& fields) {
  std::string out;
  for (const auto& [key, value] : fields) out += (out.empty() ? "" : ",") + key;
  return out;
}

// Names the encoding because TagLib takes a std::string as Latin-1 by default, which would turn
// each non-ASCII character into several wrong ones.
TagLib::String text(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// Audio written once by ffmpeg, tagged and untagged; each test copies what it changes.
class AudioFields : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, since starting ffmpeg for each test would be
  // slow. The fixtures must stay unchanged afterwards, or the result of one test would depend on
  // which ran before it.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    // Track 3/9 and disc 1/2 hold a number and a total in one value, and the tests expect these
    // split into two fields. CUSTOMTHING stands for a key that has no generic name.
    const std::string tags =
        " -metadata title='Night Drive' -metadata artist='The Band' -metadata album='Roads'"
        " -metadata album_artist='Various' -metadata composer='Composer X' -metadata genre=Synthwave"
        " -metadata date=2021-05-06 -metadata track=3/9 -metadata disc=1/2 -metadata comment='Late take'"
        " -metadata copyright='2021 Label' -metadata CUSTOMTHING=custom ";
    const std::string base = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1.5 -ac 1 ";
    for (const char* ext : {"mp3", "flac", "m4a", "ogg"}) {
      run(base + tags + "'" + (dir_->path() / (std::string("tagged.") + ext)).string() + "'");
    }
    // A raw AAC stream has no place of its own for tags, so ffmpeg is told to put an ID3v2 tag in
    // front of it.
    run(base + "-c:a aac -write_id3v2 1" + tags + "'" + (dir_->path() / "tagged.aac").string() + "'");
    // Dropping the metadata is not enough for MP3: both ID3 versions are switched off too, so that
    // the file holds no tag at all.
    run(base + "-map_metadata -1 -id3v2_version 0 -write_id3v1 0 '" + (dir_->path() / "plain.mp3").string() + "'");
    // The bitexact flag keeps ffmpeg from adding its own encoder entry, which would appear as one
    // more key in the exact list checked below.
    run(base + "-map_metadata -1 -fflags +bitexact '" + (dir_->path() / "plain.flac").string() + "'");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // ASSERT_EQ returns from the enclosing function and so needs one that returns void. It leaves
  // only this function: after a failed command the setup goes on with the next one.
  static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  static fs::path fixture(const std::string& name) { return dir_->path() / name; }
  // Copies a shared fixture into the directory of the running test, where it may be changed. The
  // name must be new there, because copy_file throws when the target exists.
  fs::path copy_of(const std::string& fixture_name, const std::string& name) {
    fs::copy_file(fixture(fixture_name), work_.path() / name);
    return work_.path() / name;
  }
  // Records a failed read with its message and goes on with an empty map, so the comparisons that
  // follow fail as "<absent>" and do not dereference an error.
  static MetadataMap read(const fs::path& path) {
    auto fields = read_audio_fields(path);
    EXPECT_TRUE(fields) << (fields ? "" : fields.error());
    return fields ? *fields : MetadataMap{};
  }

  // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite. It is null
  // outside that span, so fixture() may be called only from a running test or from the setup.
  static inline testing::TempDir* dir_ = nullptr;
  testing::TempDir work_;
};

TEST_F(AudioFields, FfmpegTagsReadAsGenericKeysInEveryFormat) {
  struct Case {
    const char* file;
    const char* key;
    const char* expected;
  };
  // One tag often answers under two keys, such as TrackTitle and Title. Duration is in whole
  // seconds, cut down: 1.5 s gives "1". MP3 stores no sample depth, so BitsPerSample must be
  // missing there, while FLAC gives 16.
  const Case cases[] = {
      {"tagged.mp3", "TrackTitle", "Night Drive"},     {"tagged.mp3", "Title", "Night Drive"},
      {"tagged.mp3", "TrackArtist", "The Band"},       {"tagged.mp3", "Artist", "The Band"},
      {"tagged.mp3", "AlbumTitle", "Roads"},           {"tagged.mp3", "Album", "Roads"},
      {"tagged.mp3", "AlbumArtist", "Various"},        {"tagged.mp3", "Composer", "Composer X"},
      {"tagged.mp3", "Genre", "Synthwave"},            {"tagged.mp3", "RecordingDate", "2021-05-06"},
      {"tagged.mp3", "Year", "2021"},                  {"tagged.mp3", "TrackNumber", "3"},
      {"tagged.mp3", "TrackTotal", "9"},               {"tagged.mp3", "Track", "3"},
      {"tagged.mp3", "DiscNumber", "1"},               {"tagged.mp3", "DiscTotal", "2"},
      {"tagged.mp3", "Disk", "1"},                     {"tagged.mp3", "Comment", "Late take"},
      {"tagged.mp3", "CopyrightMessage", "2021 Label"}, {"tagged.mp3", "Unknown(\"CUSTOMTHING\")", "custom"},
      {"tagged.mp3", "Duration", "1"},                 {"tagged.mp3", "SampleRate", "44100"},
      {"tagged.mp3", "Channels", "1"},                 {"tagged.mp3", "BitsPerSample", "<absent>"},

      {"tagged.flac", "TrackTitle", "Night Drive"},    {"tagged.flac", "Title", "Night Drive"},
      {"tagged.flac", "Artist", "The Band"},           {"tagged.flac", "Album", "Roads"},
      {"tagged.flac", "AlbumArtist", "Various"},       {"tagged.flac", "Year", "2021"},
      {"tagged.flac", "TrackNumber", "3"},             {"tagged.flac", "TrackTotal", "9"},
      {"tagged.flac", "Disk", "1"},                    {"tagged.flac", "DiscTotal", "2"},
      {"tagged.flac", "Description", "Late take"},     {"tagged.flac", "Comment", "Late take"},
      {"tagged.flac", "Unknown(\"CUSTOMTHING\")", "custom"}, {"tagged.flac", "BitsPerSample", "16"},
      {"tagged.flac", "SampleRate", "44100"},          {"tagged.flac", "Channels", "1"},
      {"tagged.flac", "Duration", "1"},

      {"tagged.m4a", "TrackTitle", "Night Drive"},     {"tagged.m4a", "Artist", "The Band"},
      {"tagged.m4a", "Album", "Roads"},                {"tagged.m4a", "AlbumArtist", "Various"},
      {"tagged.m4a", "Composer", "Composer X"},        {"tagged.m4a", "Year", "2021"},
      {"tagged.m4a", "TrackNumber", "3"},              {"tagged.m4a", "TrackTotal", "9"},
      {"tagged.m4a", "Track", "3"},                    {"tagged.m4a", "DiscNumber", "1"},
      {"tagged.m4a", "DiscTotal", "2"},                {"tagged.m4a", "Comment", "Late take"},
      {"tagged.m4a", "SampleRate", "44100"},           {"tagged.m4a", "Duration", "1"},

      {"tagged.ogg", "TrackTitle", "Night Drive"},     {"tagged.ogg", "Artist", "The Band"},
      {"tagged.ogg", "Album", "Roads"},                {"tagged.ogg", "Genre", "Synthwave"},
      {"tagged.ogg", "Year", "2021"},                  {"tagged.ogg", "Track", "3"},
      {"tagged.ogg", "TrackTotal", "9"},               {"tagged.ogg", "Comment", "Late take"},
      {"tagged.ogg", "SampleRate", "44100"},           {"tagged.ogg", "Channels", "1"},

      {"tagged.aac", "TrackTitle", "Night Drive"},     {"tagged.aac", "Title", "Night Drive"},
      {"tagged.aac", "Artist", "The Band"},            {"tagged.aac", "Track", "3"},
      {"tagged.aac", "Year", "2021"},                  {"tagged.aac", "Duration", "1"},
      {"tagged.aac", "SampleRate", "44100"},           {"tagged.aac", "Channels", "1"},
  };
  // Holds the fields of each file after its first case, so that the many cases of one file parse
  // it once. The bitrate checks below use the same maps.
  std::map<std::string, MetadataMap> read_once;
  for (const auto& c : cases) {
    if (!read_once.contains(c.file)) read_once[c.file] = read(fixture(c.file));
    EXPECT_EQ(value_of(read_once[c.file], c.key), c.expected) << c.file << " " << c.key;
  }
  // 1.5 s of audio: the whole file's bits over the playing time.
  for (const char* file : {"tagged.mp3", "tagged.flac", "tagged.m4a"}) {
    // Bits divided by milliseconds give kilobits per second. The bounds allow a playing time from
    // 1.4 to 1.6 s, as encoders pad the sound: a file of 24,000 bytes has 192,000 bits and may
    // report 120 to 137.
    const auto bits = std::int64_t(fs::file_size(fixture(file)) * 8);
    const auto overall = value_of(read_once[file], "OverallBitrate");
    ASSERT_NE(overall, "<absent>") << file;
    EXPECT_GE(std::stoll(overall), bits / 1600) << file;
    EXPECT_LE(std::stoll(overall), bits / 1400) << file;
  }
  for (const auto& [file, fields] : read_once) {
    EXPECT_NE(value_of(fields, "Bitrate"), "") << file;
    EXPECT_NE(value_of(fields, "Bitrate"), "<absent>") << file;
  }
}

TEST_F(AudioFields, AFileWithoutTagsHoldsOnlyItsProperties) {
  // Compares the complete key list, so a stray tag field fails here as well as a missing property.
  EXPECT_EQ(keys_of(read(fixture("plain.mp3"))), "Bitrate,Channels,Duration,OverallBitrate,SampleRate");
  EXPECT_EQ(keys_of(read(fixture("plain.flac"))), "Bitrate,BitsPerSample,Channels,Duration,OverallBitrate,SampleRate");
}

TEST_F(AudioFields, ItemsFromTwoTagsJoinOnceAndDescriptionsAreBracketed) {
  const auto path = copy_of("plain.mp3", "two-tags.mp3");
  {
    // The inner scope closes the file before it is read again below.
    TagLib::MPEG::File f(path.c_str());
    TagLib::PropertyMap props;
    props.insert("TITLE", text("Same"));
    props.insert("RELEASEDATE", text("1999-02-03"));
    props.insert("DATE", text("ab-12"));
    props.insert("PERFORMER:guitar", text("Ann"));
    // Passing true creates the tag. The untagged copy has none, and without it the call would
    // return null.
    f.ID3v2Tag(true)->setProperties(props);
    auto* comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    comment->setDescription("mood");
    comment->setText("calm");
    // The tag takes ownership of the frame, so it is not deleted here.
    f.ID3v2Tag()->addFrame(comment);
    f.ID3v1Tag(true)->setTitle("Same");
    // Both tags are named so that both are written. Version 2.4 matters too: the frame for the
    // release date does not exist in ID3v2.3.
    ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::ID3v1, TagLib::File::StripNone,
                       TagLib::ID3v2::v4));
  }
  const auto fields = read(path);
  // A text both tags hold is shown once; differing texts are joined.
  EXPECT_EQ(value_of(fields, "TrackTitle"), "Same");
  EXPECT_EQ(value_of(fields, "Title"), "Same");
  // ID3v1 took a copy of the comment, without its description.
  EXPECT_EQ(value_of(fields, "Comment"), "[mood] calm; calm");
  // TagLib turns property keys into upper case, so the instrument comes back as GUITAR.
  EXPECT_EQ(value_of(fields, "Performer"), "[GUITAR] Ann");
  // The recording date does not start with a year: the release date gives it.
  EXPECT_EQ(value_of(fields, "Year"), "1999");
}

TEST_F(AudioFields, ValuesAreTrimmedOfUnicodeSpaceAndCutByCharacters) {
  const auto path = copy_of("plain.flac", "long.flac");
  std::string long_lyrics, long_title;
  for (int i = 0; i < 70'000; ++i) long_lyrics += "\xC3\xA9";  // é
  for (int i = 0; i < 9'000; ++i) long_title += "\xE2\x82\xAC";  // €
  {
    TagLib::FLAC::File f(path.c_str());
    auto* x = f.xiphComment(true);
    x->addField("LYRICS", text(long_lyrics));
    x->addField("TITLE", text(long_title));
    x->addField("ARTIST", text("\xE3\x80\x80\xC2\xA0"));  // ideographic and no-break spaces only
    x->addField("ALBUM", text("\xE2\x80\x83 Roads \xC2\xA0"));
    // Passing false adds a value. The default replaces the earlier ones, which would leave only
    // Rock.
    x->addField("GENRE", text("Pop"), false);
    x->addField("GENRE", text("Rock"), false);
    x->addField("A\"B\\C", text("odd"));
    ASSERT_TRUE(f.save());
  }
  const auto fields = read(path);
  // Limits count characters, not bytes: 70,000 two-byte letters are cut to 65,536, which is
  // 131,072 bytes. The title is cut from 9,000 to 8,192 three-byte signs.
  EXPECT_EQ(value_of(fields, "Lyrics").size(), 65'536u * 2);
  EXPECT_EQ(value_of(fields, "TrackTitle").size(), 8'192u * 3);
  EXPECT_EQ(value_of(fields, "TrackArtist"), "<absent>");
  EXPECT_EQ(value_of(fields, "Artist"), "<absent>");
  EXPECT_EQ(value_of(fields, "Album"), "Roads");
  EXPECT_EQ(value_of(fields, "Genre"), "Pop; Rock");
  // The unknown key is quoted, with its quote and backslash escaped: Unknown("A\"B\\C").
  EXPECT_EQ(value_of(fields, "Unknown(\"A\\\"B\\\\C\")"), "odd");
}

TEST_F(AudioFields, UnreadableFilesFailWithTheirMessages) {
  std::ofstream(work_.path() / "text.flac") << "not audio at all";
  // Valid MP3 data under another extension is refused, so the name takes part in choosing the
  // format.
  fs::copy_file(fixture("plain.mp3"), work_.path() / "song.wma");
  // A plain blocking open of a pipe with no writer would hang, so this case must be turned down
  // before any such open.
  ASSERT_EQ(::mkfifo((work_.path() / "pipe.mp3").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    const char* prefix;
  };
  const Case cases[] = {
      {work_.path() / "missing.mp3", "Failed to open audio file: "},
      {work_.path() / "pipe.mp3", "Failed to open audio file: not a regular file"},
      {work_.path() / "text.flac", "Failed to read audio metadata: "},
      {work_.path() / "song.wma", "Failed to read audio metadata: unsupported file format"},
  };
  for (const auto& c : cases) {
    auto fields = read_audio_fields(c.path);
    ASSERT_FALSE(fields) << c.path;
    EXPECT_TRUE(fields.error().starts_with(c.prefix)) << fields.error();
  }
}

TEST(YearFromDateText, TakesFourLeadingDigits) {
  struct Case {
    const char* text;
    const char* expected;  // "" for none
  };
  // Space around the text is ignored and a fifth digit does no harm: "20210" gives 2021. Fewer
  // than four leading digits give nothing, as in "19x9".
  const Case cases[] = {{"2021-05-06", "2021"}, {" 1999 ", "1999"}, {"199", ""}, {"19x9", ""}, {"", ""},
                        {"20210", "2021"}};
  for (const auto& c : cases) EXPECT_EQ(year_from_date_text(c.text).value_or(""), c.expected) << c.text;
}

TEST_F(AudioFields, TheAudioExtractorAnswersWithTheseFields) {
  auto extractor = make_audio_extractor();
  EXPECT_EQ(extractor->kind(), MetadataKind::audio);
  auto result = extractor->extract_with_timeout(fixture("tagged.flac"));
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->timed_out);
  // The extractor must add and drop nothing compared with reading the file directly.
  EXPECT_EQ(result->fields, read(fixture("tagged.flac")));
}

}  // namespace
}  // namespace quorex::metadata
