/*
 * Writes changed tag fields and covers into audio files, and reads the embedded cover out as
 * base64. A write loads the whole file into memory, lets TagLib edit and save it there, and
 * replaces the file on disk only when every step succeeded. Fields go to the primary tag first and
 * are then mirrored into the other tags the file is read from. Writes to one path are serialised
 * from before the bytes are read until the replacement is done. Reading a cover gathers the
 * pictures of all supported places into one list and picks the best from it.
 */
#include "services/media/audio_tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "services/filesystem/atomic_write.h"
#include "services/media/audio_file.h"
#include "services/media/image_edit.h"

namespace quorex::media {

// Types 3 and 4 are the front and back cover. Types {0, 3, 7, 4} give positions {1, 3}, in
// ascending order, which remove_covers relies on when it walks them backwards.
std::vector<std::size_t> cover_picture_positions(const std::vector<int>& picture_types) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < picture_types.size(); ++i) {
    if (picture_types[i] == 3 || picture_types[i] == 4) positions.push_back(i);
  }
  return positions;
}

namespace {

namespace fs = std::filesystem;

// The tag in the primary format, added when the file holds no tag at all; null without one.
TagLib::Tag* primary_tag(OpenedAudio& o) {
  switch (o.format) {
    case AudioFormat::mp3: {
      auto& f = static_cast<TagLib::MPEG::File&>(*o.file);
      if (f.hasID3v2Tag()) return f.ID3v2Tag();
      // With only ID3v1 or APE present the result is null, and edit_in_memory then fails instead
      // of adding a second kind of tag.
      if (f.hasID3v1Tag() || f.hasAPETag()) return nullptr;
      return f.ID3v2Tag(true);
    }
    case AudioFormat::aac: {
      // An ADTS stream without ID3v2 would get Vorbis comments, which it cannot carry.
      auto& f = static_cast<TagLib::MPEG::File&>(*o.file);
      return f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr;
    }
    // The argument asks TagLib to create the comment when it is missing, even if the file holds
    // ID3 tags.
    case AudioFormat::flac: return static_cast<TagLib::FLAC::File&>(*o.file).xiphComment(true);
    case AudioFormat::mp4: return static_cast<TagLib::MP4::File&>(*o.file).tag();
    case AudioFormat::vorbis: return static_cast<TagLib::Ogg::Vorbis::File&>(*o.file).tag();
    case AudioFormat::opus: return static_cast<TagLib::Ogg::Opus::File&>(*o.file).tag();
    case AudioFormat::wav: {
      auto& f = static_cast<TagLib::RIFF::WAV::File&>(*o.file);
      if (f.hasID3v2Tag()) return f.ID3v2Tag();
      if (f.hasInfoTag()) return nullptr;
      // TagLib returns a tag object for WAV even when the file has none, so no create argument is
      // needed.
      return f.ID3v2Tag();
    }
    case AudioFormat::aiff: return static_cast<TagLib::RIFF::AIFF::File&>(*o.file).tag();
    case AudioFormat::unknown: break;
  }
  return nullptr;
}

std::string trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  // Both ends are inclusive: in " ab " they are 1 and 2, which gives a length of 2. `e` must
  // exist, because a non-blank character was found above.
  return std::string(s.substr(b, e - b + 1));
}

// An unsigned decimal that fits 32 bits, optionally led by one "+".
std::optional<std::uint32_t> parse_number(std::string_view s) {
  // from_chars takes no plus sign itself. After one is removed, a second one, as in "++5", still
  // fails the parse.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed: "12a" stops early and is refused, and 4294967296 is refused
  // as out of range.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> year_from_date_text(std::string_view s) {
  auto t = trim(s);
  // Only the first four characters are judged: "2021-05-03" gives 2021, while "21" and "May 2021"
  // give none.
  if (t.size() < 4) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + std::uint32_t(t[i] - '0');
  }
  return v;
}

const std::map<std::string, std::string, std::less<>>& property_names() {
  // Maps the field names of the input to TagLib's property names. Year, track and disc fields are
  // missing on purpose of their own rules in apply_field, and a name found in neither place is
  // ignored there.
  static const std::map<std::string, std::string, std::less<>> names{
      {"title", "TITLE"}, {"artist", "ARTIST"}, {"album", "ALBUM"}, {"genre", "GENRE"}, {"comment", "COMMENT"},
      {"albumArtist", "ALBUMARTIST"}, {"subtitle", "SUBTITLE"}, {"setSubtitle", "DISCSUBTITLE"},
      {"contentGroup", "GROUPING"}, {"composer", "COMPOSER"}, {"conductor", "CONDUCTOR"},
      {"lyricist", "LYRICIST"}, {"writer", "WRITER"}, {"remixer", "REMIXER"}, {"producer", "PRODUCER"},
      {"arranger", "ARRANGER"}, {"engineer", "ENGINEER"}, {"performer", "PERFORMER"}, {"label", "LABEL"},
      {"publisher", "PUBLISHER"}, {"copyright", "COPYRIGHT"}, {"isrc", "ISRC"},
      {"catalogNumber", "CATALOGNUMBER"}, {"barcode", "BARCODE"}, {"recordingDate", "DATE"},
      {"releaseDate", "RELEASEDATE"}, {"originalReleaseDate", "ORIGINALDATE"}, {"bpm", "BPM"},
      {"initialKey", "INITIALKEY"}, {"mood", "MOOD"}, {"mediaType", "MEDIA"}, {"work", "WORK"},
      {"movement", "MOVEMENTNAME"}, {"movementNumber", "MOVEMENTNUMBER"}, {"movementTotal", "MOVEMENTCOUNT"},
      {"lyrics", "LYRICS"}, {"language", "LANGUAGE"}, {"encoder", "ENCODING"}, {"encodedBy", "ENCODEDBY"},
      {"encoderSettings", "ENCODERSETTINGS"}, {"replayGainTrackGain", "REPLAYGAIN_TRACK_GAIN"},
      {"replayGainAlbumGain", "REPLAYGAIN_ALBUM_GAIN"}, {"replayGainTrackPeak", "REPLAYGAIN_TRACK_PEAK"},
      {"replayGainAlbumPeak", "REPLAYGAIN_ALBUM_PEAK"}, {"musicBrainzRecordingId", "MUSICBRAINZ_TRACKID"},
      {"musicBrainzTrackId", "MUSICBRAINZ_RELEASETRACKID"}, {"musicBrainzReleaseId", "MUSICBRAINZ_ALBUMID"},
      {"musicBrainzReleaseGroupId", "MUSICBRAINZ_RELEASEGROUPID"},
      {"musicBrainzArtistId", "MUSICBRAINZ_ARTISTID"}, {"musicBrainzReleaseArtistId", "MUSICBRAINZ_ALBUMARTISTID"},
      {"musicBrainzWorkId", "MUSICBRAINZ_WORKID"}};
  return names;
}

// Number and total: ID3v2 and MP4 keep both in one "n/total" item, the others in two.
bool combined_totals(AudioFormat f) {
  return f == AudioFormat::mp3 || f == AudioFormat::aac || f == AudioFormat::wav || f == AudioFormat::aiff ||
         f == AudioFormat::mp4;
}

struct NumberPair {
  // Either half may be absent on its own; an absent number beside a total is stored as 0.
  std::optional<std::uint32_t> number, total;
};

NumberPair read_pair(const TagLib::PropertyMap& props, const char* key) {
  NumberPair p;
  auto it = props.find(key);
  if (it == props.end() || it->second.isEmpty()) return p;
  auto text = utf8(it->second.front());
  auto slash = text.find('/');
  // Without a slash the position is npos, and substr then takes the whole text. "3/12" gives 3 and
  // 12, "3" gives 3 and no total.
  p.number = parse_number(text.substr(0, slash));
  if (slash != std::string::npos) p.total = parse_number(text.substr(slash + 1));
  // "0/total" is how a total without a number is kept.
  if (p.number == 0u && p.total) p.number.reset();
  return p;
}

void write_pair(TagLib::PropertyMap& props, const char* key, const NumberPair& p) {
  // The item goes away only when both halves are gone, so removing the number of "3/12" leaves
  // "0/12", which read_pair reads as a total alone.
  if (!p.number && !p.total) {
    props.erase(key);
    return;
  }
  std::string text = std::to_string(p.number.value_or(0));
  if (p.total) text += "/" + std::to_string(*p.total);
  props.replace(key, TagLib::StringList(utf8(text)));
}

// trackNumber, trackTotal, discNumber, discTotal: `value` is none to remove.
void apply_number(TagLib::PropertyMap& props, AudioFormat format, std::string_view field, std::optional<std::uint32_t> value) {
  // The two flags are enough to tell the four field names apart; apply_field lets no other name
  // through to here.
  const bool track = field.starts_with("track");
  const bool total = field.ends_with("Total");
  if (combined_totals(format)) {
    const char* key = track ? "TRACKNUMBER" : "DISCNUMBER";
    // The stored pair is read first so that the other half survives: setting trackNumber to 5 on
    // "3/12" writes "5/12".
    auto pair = read_pair(props, key);
    (total ? pair.total : pair.number) = value;
    write_pair(props, key, pair);
    return;
  }
  // These formats keep number and total as separate items, so a change to one leaves the other
  // alone.
  const char* key = track ? (total ? "TRACKTOTAL" : "TRACKNUMBER") : (total ? "DISCTOTAL" : "DISCNUMBER");
  if (value) {
    props.replace(key, TagLib::StringList(utf8(std::to_string(*value))));
  } else {
    props.erase(key);
  }
}

void apply_year(TagLib::PropertyMap& props, std::uint32_t year) {
  std::string digits = std::to_string(year);
  auto it = props.find("DATE");
  if (it != props.end() && !it->second.isEmpty()) {
    auto date = utf8(it->second.front());
    // Month and day are kept: year 2021 on "2019-05-03" gives "2021-05-03". A date shorter than
    // four characters is replaced whole.
    if (date.size() >= 4) {
      props.replace("DATE", TagLib::StringList(utf8(digits + date.substr(4))));
      return;
    }
  }
  props.replace("DATE", TagLib::StringList(utf8(digits)));
}

void apply_field(TagLib::PropertyMap& props, AudioFormat format, const std::string& field, const std::string& raw) {
  const std::string value = trim(raw);
  if (field == "trackNumber" || field == "trackTotal" || field == "discNumber" || field == "discTotal") {
    if (value.empty()) return apply_number(props, format, field, std::nullopt);
    // Text that is not a number changes nothing; only an empty value removes the field.
    if (auto n = parse_number(value)) apply_number(props, format, field, *n);
    return;
  }
  if (field == "year") {
    if (value.empty()) {
      props.erase("YEAR");
      return;
    }
    if (auto n = parse_number(value)) return apply_year(props, *n);
    // Reached when the value is not a plain number, such as "2021-05-03", from which the leading
    // 2021 is used.
    if (auto y = year_from_date_text(value)) apply_year(props, *y);
    return;
  }
  const auto& names = property_names();
  auto it = names.find(field);
  if (it == names.end()) return;
  static const std::set<std::string_view> kept_empty{"title", "artist", "album", "genre", "comment"};
  // These five fields are set to an empty text when cleared, while the others lose their property
  // altogether.
  if (value.empty() && !kept_empty.contains(field)) {
    props.erase(utf8(it->second));
  } else {
    props.replace(utf8(it->second), TagLib::StringList(utf8(value)));
  }
}

// Whether ID3v1 keeps `values` of `key` unchanged: one Latin-1 text of at most 30 bytes (28 for
// the comment beside a track number), a four-digit year, a track of 1 to 255, a genre of its list.
bool id3v1_holds(const TagLib::Tag& tag, const TagLib::String& key, const TagLib::StringList& values) {
  if (values.size() != 1) return false;
  const TagLib::String& v = values.front();
  // Converting to a number and back catches leading zeros and stray characters: "0999" becomes
  // 999, which has only three digits.
  if (key == "DATE") return v.size() == 4 && v.toInt() > 0 && TagLib::String::number(v.toInt()).size() == 4;
  // The text must equal its number exactly, so "07" and "7/12" do not pass.
  if (key == "TRACKNUMBER") return v.toInt() >= 1 && v.toInt() <= 255 && TagLib::String::number(v.toInt()) == v;
  // genreIndex answers 255 for a name that is not in the ID3v1 list.
  if (key == "GENRE") return TagLib::ID3v1::genreIndex(v) != 255;
  // ID3v1 stores a track number in the last two bytes of the comment field, which leaves 28 for
  // the text.
  const unsigned limit = key == "COMMENT" && tag.track() != 0 ? 28 : 30;
  return v.isLatin1() && v.data(TagLib::String::Latin1).size() <= limit;
}

// Sets the changed fields in another tag the file is read from; a field that tag cannot hold as
// given is emptied there instead, so that the file never reads two different texts for one field.
void mirror_fields(TagLib::Tag& tag, bool id3v1, AudioFormat format, const std::map<std::string, std::string>& fields) {
  // Works on three maps: what the tag held, what it should hold, and what it gives back after
  // being set. The differences show which fields this tag format dropped or altered.
  const auto before = tag_properties(tag);
  auto wanted = before;
  for (const auto& [field, value] : fields) apply_field(wanted, format, field, value);
  set_tag_properties(tag, wanted);
  auto stored = tag_properties(tag);
  bool emptied = false;
  for (const auto& [key, values] : wanted) {
    // A property the edit did not change is left as it was, even if the tag holds it imperfectly.
    if (auto was = before.find(key); was != before.end() && was->second == values) continue;
    auto now = stored.find(key);
    // The tag did not take the property at all, so it has no differing text to clear.
    if (now == stored.end()) continue;
    // An ID3v1 tag in memory still returns the full text and is cut only when written, so
    // comparing the maps is not enough for it and its limits are checked as well.
    if (now->second != values || (id3v1 && !id3v1_holds(tag, key, values))) {
      stored.erase(key);
      emptied = true;
    }
  }
  if (emptied) set_tag_properties(tag, stored);
}

struct NewCover {
  std::string mime;
  std::string bytes;
};

Result<NewCover> decode_cover(const WriteAudioCoverInput& input) {
  auto bytes = decode_base64_strict(input.data_base64);
  if (!bytes) return fail("Invalid cover art data: " + bytes.error());
  // The limit is applied to the decoded bytes, not to the base64 text. Empty data is refused with
  // the same message.
  if (bytes->empty() || bytes->size() > kMaxCoverBytes) return fail("Cover art exceeds size limit");
  std::string mime = trim(input.mime_type);
  // Only ASCII letters are lowered; other bytes pass through unchanged, whatever the locale.
  std::transform(mime.begin(), mime.end(), mime.begin(),
                 [](unsigned char c) { return c < 0x80 ? char(std::tolower(c)) : char(c); });
  // Folded into the standard name first, so that the checks below and the stored type know a
  // single spelling.
  if (mime == "image/jpg") mime = "image/jpeg";
  if (mime == "image/webp") return fail("WebP embedded cover is not supported for write");
  if (mime != "image/jpeg" && mime != "image/png" && mime != "image/gif" && mime != "image/bmp") {
    return fail("Unsupported cover MIME type: " + mime);
  }
  return NewCover{mime, std::move(*bytes)};
}

// Removes the covers among `pictures` from the highest position down, so that the earlier
// positions stay valid; `type` gives a picture's type, -1 for one that has none.
template <class Picture, class Type, class Remove>
void remove_covers(const std::vector<Picture*>& pictures, Type type, Remove remove) {
  // The types are collected before the first removal, since a picture may be freed by `remove` and
  // must not be asked afterwards. With types {3, 0, 4}, positions 2 and then 0 are removed.
  std::vector<int> types;
  types.reserve(pictures.size());
  for (auto* picture : pictures) types.push_back(type(picture));
  auto positions = cover_picture_positions(types);
  for (auto at = positions.rbegin(); at != positions.rend(); ++at) remove(pictures[*at]);
}

// The length is passed explicitly, because image data contains zero bytes that would end a C
// string.
TagLib::ByteVector byte_vector(const std::string& s) { return TagLib::ByteVector(s.data(), unsigned(s.size())); }

void replace_id3v2_covers(TagLib::ID3v2::Tag& tag, const std::optional<NewCover>& cover) {
  const auto& list = tag.frameList("APIC");
  // The frames are copied out because removeFrame changes the list that `list` refers to.
  std::vector<TagLib::ID3v2::Frame*> frames(list.begin(), list.end());
  remove_covers(
      frames,
      [](TagLib::ID3v2::Frame* frame) {
        auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        return pic ? static_cast<int>(pic->type()) : -1;
      },
      [&](TagLib::ID3v2::Frame* frame) { tag.removeFrame(frame, true); });
  // Without a new cover the call is a plain removal. Pictures of other types, such as an artist
  // photo, stay in either case.
  if (!cover) return;
  auto* pic = new TagLib::ID3v2::AttachedPictureFrame;
  pic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  pic->setMimeType(cover->mime);
  pic->setPicture(byte_vector(cover->bytes));
  // The tag takes ownership of the frame, so it is not deleted here.
  tag.addFrame(pic);
}

// Returns an object the caller must hand on at once: addPicture of a FLAC file or a Xiph comment
// takes ownership of it.
TagLib::FLAC::Picture* flac_picture(const NewCover& cover) {
  auto* pic = new TagLib::FLAC::Picture;
  pic->setType(TagLib::FLAC::Picture::FrontCover);
  pic->setMimeType(cover.mime);
  pic->setData(byte_vector(cover.bytes));
  return pic;
}

// The comment's pictures, held by no TagLib list: a copy of its list shares the list's storage,
// and the comment's next change then moves its pictures to storage that no longer frees them,
// while the copy frees the ones it held when it goes.
std::vector<TagLib::FLAC::Picture*> xiph_pictures(TagLib::Ogg::XiphComment& tag) {
  const auto list = tag.pictureList();
  return {list.begin(), list.end()};
}

void replace_xiph_covers(TagLib::Ogg::XiphComment& tag, const std::optional<NewCover>& cover) {
  remove_covers(
      xiph_pictures(tag),
      [](TagLib::FLAC::Picture* pic) { return static_cast<int>(pic->type()); },
      [&](TagLib::FLAC::Picture* pic) { tag.removePicture(pic, true); });
  if (cover) tag.addPicture(flac_picture(*cover));
}

void replace_covers(OpenedAudio& o, TagLib::Tag* target, const std::optional<NewCover>& cover) {
  // Tested before the format, since MP3, AAC, WAV and AIFF all use an ID3v2 tag as their target.
  if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(target)) return replace_id3v2_covers(*id3, cover);
  // FLAC keeps pictures in metadata blocks of the file itself, so this case must come before the
  // Xiph one, which its target would also match.
  if (o.format == AudioFormat::flac) {
    auto& f = static_cast<TagLib::FLAC::File&>(*o.file);
    const auto list = f.pictureList();
    remove_covers(
        std::vector<TagLib::FLAC::Picture*>(list.begin(), list.end()),
        [](TagLib::FLAC::Picture* pic) { return static_cast<int>(pic->type()); },
        [&](TagLib::FLAC::Picture* pic) { f.removePicture(pic, true); });
    if (cover) f.addPicture(flac_picture(*cover));
    return;
  }
  if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(target)) return replace_xiph_covers(*xiph, cover);
  if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(target)) {
    // MP4 pictures carry no type: every one counts as the cover.
    if (!cover) {
      mp4->removeItem("covr");
      return;
    }
    // decode_cover lets only four types through, so whatever is none of the first three is JPEG.
    auto kind = cover->mime == "image/png"   ? TagLib::MP4::CoverArt::PNG
                : cover->mime == "image/gif" ? TagLib::MP4::CoverArt::GIF
                : cover->mime == "image/bmp" ? TagLib::MP4::CoverArt::BMP
                                             : TagLib::MP4::CoverArt::JPEG;
    TagLib::MP4::CoverArtList list;
    list.append(TagLib::MP4::CoverArt(kind, byte_vector(cover->bytes)));
    // Sets the whole item, so the new picture replaces all earlier ones at once.
    mp4->setItem("covr", TagLib::MP4::Item(list));
  }
}

bool save(OpenedAudio& o) {
  switch (o.format) {
    case AudioFormat::mp3:
    case AudioFormat::aac: {
      auto& f = static_cast<TagLib::MPEG::File&>(*o.file);
      // ID3v2 is always written, and the other tags only when the file already has them, so that a
      // save adds no new kind of tag.
      int tags = TagLib::MPEG::File::ID3v2;
      if (f.hasID3v1Tag()) tags |= TagLib::MPEG::File::ID3v1;
      if (f.hasAPETag()) tags |= TagLib::MPEG::File::APE;
      // StripNone keeps tags that are not selected. DoNotDuplicate stops TagLib from copying
      // values between ID3v1 and ID3v2, which would fill fields that mirror_fields has just
      // emptied.
      return f.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
    }
    case AudioFormat::wav: {
      auto& f = static_cast<TagLib::RIFF::WAV::File&>(*o.file);
      // The same rule as for MPEG: ID3v2 is written in any case, INFO only where it exists.
      int tags = TagLib::RIFF::WAV::File::ID3v2;
      if (f.hasInfoTag()) tags |= TagLib::RIFF::WAV::File::Info;
      return f.save(TagLib::RIFF::WAV::File::TagTypes(tags), TagLib::File::StripNone, TagLib::ID3v2::v4);
    }
    default: return o.file->save();
  }
}

// Writes to one path take turns.
class PathTurns {
 public:
  // Holds one path's turn and gives it back when destroyed, so an early return releases it too.
  // Copying is disabled because a second object would release the key twice. The owner must
  // outlive it.
  class Turn {
   public:
    Turn(PathTurns& owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    ~Turn() { owner_.release(key_); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    PathTurns& owner_;
    std::string key_;
  };

  // Blocks until no other holder has this key; different keys do not wait for each other. A thread
  // that already holds a key and asks for it again would wait for ever.
  std::unique_ptr<Turn> acquire(std::string key) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_.contains(key); });
    // The key is copied into the set before it is moved into the turn, and still under the lock,
    // so two waiters cannot both find it free.
    busy_.insert(key);
    return std::make_unique<Turn>(*this, std::move(key));
  }

 private:
  void release(const std::string& key) {
    {
      std::lock_guard lock(mutex_);
      busy_.erase(key);
    }
    // Waiters share one condition variable for all keys. Waking just one could reach a thread that
    // waits for another path, and the right one would sleep on.
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> busy_;
};

PathTurns& path_turns() {
  // One instance for the whole process; separate instances would not see each other's keys.
  static PathTurns turns;
  return turns;
}

std::string io_text(int err) { return std::error_code(err, std::generic_category()).message(); }

Result<TagLib::ByteVector> read_whole(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to open audio file: " + io_text(errno));
  struct stat st {};
  // A ByteVector counts its bytes in 32 bits, so a larger size would be cut off in the conversion
  // below.
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || std::uint64_t(st.st_size) > 0xFFFFFFFFu) {
    ::close(fd);
    return fail("Failed to read audio metadata: file too large");
  }
  TagLib::ByteVector data(unsigned(st.st_size), 0);
  // read may return fewer bytes than asked for, so the loop goes on from `done` until the buffer
  // is full.
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before the expected end means that the file shrank after fstat. No errno belongs
    // to that, so it is reported as EIO.
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return fail("Failed to read audio metadata: " + io_text(err));
    }
    done += std::size_t(n);
  }
  ::close(fd);
  return data;
}

// Writes `data` to `temp` with the target's permission bits, syncs it and renames it over
// `target`; on failure the temporary file is removed and the target left as it was.
// The edited bytes replace the file whole through the one staged writer, which leaves nothing
// beside it when the process is killed and removes what an earlier killed save left.
Status replace_whole(const fs::path& target, const TagLib::ByteVector& data) {
  // The view covers the bytes without copying them; `data` has to stay unchanged until the call
  // returns.
  auto replaced = services::replace_file_contents(target.string(), std::string_view(data.data(), data.size()));
  if (replaced) return {};
  using Step = services::ReplaceFailure::Step;
  const auto& failure = replaced.error();
  if (failure.step == Step::NoParent) return fail("Failed to save audio tags: the path has no parent folder");
  if (failure.step == Step::InvalidName) return fail("Failed to save audio tags: the path has no file name");
  return fail("Failed to save audio tags: " + io_text(failure.error));
}

constexpr const char* kOverrun =
    "Failed to save audio tags: the file's tags or headers claim more bytes than the file holds";

// TagLib's in-memory stream, kept inside its bytes. A replacement that reaches past the end (a
// tag or page that claims more bytes than the file holds) is refused and noted, where TagLib
// would move a negative count of bytes; a seek before the start is refused as the system
// refuses it, where TagLib would write before the buffer.
class BoundedByteStream : public TagLib::ByteVectorStream {
 public:
  explicit BoundedByteStream(const TagLib::ByteVector& data) : TagLib::ByteVectorStream(data) {}

  void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override {
    const auto size = static_cast<unsigned long>(std::max(length(), 0L));
    // Subtracting after the first test avoids the overflow that start + replace could have. With
    // 100 bytes, replacing 20 at 90 is refused, as only 10 remain.
    if (start > size || replace > size - start) {
      // insert returns nothing, so the refusal is remembered here and edit_in_memory asks for it
      // after the save.
      overran_ = true;
      return;
    }
    TagLib::ByteVectorStream::insert(data, start, replace);
  }

  void seek(long offset, Position from) override {
    const long base = from == Beginning ? 0 : from == Current ? tell() : length();
    // The position stays where it was: from 10, a seek of -20 relative to the current position
    // does nothing.
    if (offset < 0 && base < -offset) return;
    TagLib::ByteVectorStream::seek(offset, from);
  }

  bool overran() const { return overran_; }

 private:
  bool overran_ = false;
};

// Whether the file's boxes nest inside their parents and the file, and each chunk offset table
// (stco, co64) holds no more entries than its box's bytes: TagLib follows each box by its
// declared size and rewrites every entry a table claims when a save moves the media data. The
// walk descends into every box TagLib reads children of, as TagLib reads them.
bool mp4_offset_tables_fit(const TagLib::ByteVector& data) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Reads a big-endian number: 00 00 01 00 gives 256. It checks no bounds itself, so each caller
  // first makes sure that the bytes are there.
  auto be = [&](std::uint64_t at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | bytes[at + i];
    return value;
  };
  struct Container {
    std::string_view type;
    // For stsd with an ordinary 8-byte header the first child starts 16 bytes into the box.
    std::uint64_t skip;  // bytes between the header and the first child
  };
  static constexpr Container kContainers[] = {{"moov", 0}, {"udta", 0}, {"mdia", 0}, {"meta", 4},
                                              {"ilst", 0}, {"stbl", 0}, {"minf", 0}, {"moof", 0},
                                              {"traf", 0}, {"trak", 0}, {"stsd", 8}};
  struct Span {
    std::uint64_t at, end;
    int depth;
  };
  const std::uint64_t file_end = data.size();
  // Ranges still to walk, kept in a vector instead of recursion. They may be taken in any order,
  // since each range is checked on its own.
  std::vector<Span> todo{{0, file_end, 0}};
  while (!todo.empty()) {
    // Copied out, because pop_back and the later push_back would invalidate a reference into the
    // vector.
    auto [at, end, depth] = todo.back();
    todo.pop_back();
    // The subtraction cannot wrap: each size is checked against the remaining range before `at`
    // moves. Fewer than 8 bytes left over cannot hold a header and are passed over.
    while (end - at >= 8) {
      std::uint64_t size = be(at, 4);
      std::uint64_t header = 8;
      // A size of 1 says that the real size follows the type as a 64-bit number, which makes the
      // header 16 bytes long.
      if (size == 1) {
        if (end - at < 16) return false;
        size = be(at + 8, 8);
        header = 16;
      } else if (size == 0) {
        // To the end of the file, as TagLib reads it: it must be the last box of its parent.
        size = file_end - at;
      }
      // The lower bound guarantees progress, as `at` grows by at least a header each time. The
      // upper one keeps a box inside its parent: a size of 40 with 32 bytes left fails.
      if (size < header || size > end - at) return false;
      const std::string_view type(reinterpret_cast<const char*>(bytes + at + 4), 4);
      if (type == "stco" || type == "co64") {
        // Version and flags, then the count of entries.
        if (size < header + 8) return false;
        const std::uint64_t width = type == "stco" ? 4 : 8;
        // Dividing the room avoids multiplying a count taken from the file. A 24-byte stco box has
        // (24 - 8 - 8) / 4 = 2 entries at most, so a claim of 3 fails.
        if (be(at + header + 4, 4) > (size - header - 8) / width) return false;
      } else {
        for (const auto& container : kContainers) {
          if (type != container.type) continue;
          // Bounds the nesting, and makes sure the skipped bytes exist, so that the child range
          // never starts behind its end.
          if (depth >= 16 || size - header < container.skip) return false;
          todo.push_back({at + header + container.skip, at + size, depth + 1});
        }
      }
      at += size;
    }
  }
  return true;
}

// Edits the file's bytes in memory; nothing is written when a step fails.
Result<TagLib::ByteVector> edit_in_memory(const fs::path& path, AudioFormat format, const WriteAudioTagsInput& input) {
  auto stream = std::make_unique<BoundedByteStream>(QX_TRY(read_whole(path)));
  // The stream is moved into `opened` next; this pointer still reaches it and is valid as long as
  // `opened` is.
  auto* bytes = stream.get();
  auto opened = QX_TRY(open_audio_stream(std::move(stream), format));
  TagLib::Tag* target = primary_tag(opened);
  if (!target) return fail("Failed to access primary tag");
  std::optional<NewCover> cover;
  // Decoded before a tag is touched, so a bad picture ends the call early. For a removal `cover`
  // stays empty, which replace_covers takes as "remove only".
  if (input.cover_art.state == CoverArtChoice::State::replace) cover = QX_TRY(decode_cover(input.cover_art.cover));

  // The edit starts from all stored properties, because setting a map replaces what the tag had;
  // starting from an empty one would drop the fields not named in the input.
  auto props = tag_properties(*target);
  for (const auto& [field, value] : input.fields) apply_field(props, format, field, value);
  set_tag_properties(*target, props);
  // Listed only after the target was obtained and changed. The returned TagList lives for the
  // whole loop, because the range refers to its member.
  for (const auto& [tag, id3v1] : tags_of(opened).tags) {
    if (tag != target) mirror_fields(*tag, id3v1, format, input.fields);
  }
  if (input.cover_art.state != CoverArtChoice::State::unchanged) replace_covers(opened, target, cover);
  // Has to come before save, which is the step that follows the offset tables. At this point the
  // stream still holds the bytes as read.
  if (format == AudioFormat::mp4 && !mp4_offset_tables_fit(*bytes->data())) return fail(kOverrun);
  const bool saved = save(opened);
  // Asked before the result of save, which does not know that an insert was refused; such bytes
  // are incomplete even when save reports success.
  if (bytes->overran()) return fail(kOverrun);
  if (!saved) return fail("Failed to save audio tags: the tag writer could not write the file");
  // The TagLib file goes first, while the stream it points to still exists; then the finished
  // bytes are returned.
  opened.file.reset();
  return *bytes->data();
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The cast to an unsigned byte prevents sign extension, which would set the upper bits of the
    // group for bytes from 0x80 up.
    const std::uint32_t g = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                            std::uint8_t(bytes[i + 2]);
    out += {kAlphabet[g >> 18], kAlphabet[(g >> 12) & 63], kAlphabet[(g >> 6) & 63], kAlphabet[g & 63]};
  }
  // One or two bytes remain. A single 0x4D gives "TQ==": two characters carry its eight bits and
  // two signs pad the group.
  if (const auto rest = bytes.size() - i; rest > 0) {
    std::uint32_t g = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) g |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[g >> 18];
    out += kAlphabet[(g >> 12) & 63];
    out += rest == 2 ? kAlphabet[(g >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Status write_audio_tags(const WriteAudioTagsInput& input) {
  const fs::path path(input.path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("File does not exist");
  if (!S_ISREG(st.st_mode)) return fail("Path is not a file");
  const AudioFormat format = audio_format_of_file(path);
  // A trial open on disk, whose result is dropped: an unsupported or unreadable file fails here,
  // before waiting for a turn and loading all its bytes.
  QX_TRY_VOID(open_audio_file(path, format));

  // Made absolute and normalised, so "music/../a.mp3" and "a.mp3" share a turn. The turn lasts
  // until the function returns and so covers both the reading and the replacing; otherwise two
  // writers could start from the same bytes and one edit would be lost.
  auto turn = path_turns().acquire(fs::absolute(path).lexically_normal().string());
  // The file may have disappeared while this call waited.
  if (::stat(path.c_str(), &st) != 0) return fail("File does not exist");
  const auto edited = QX_TRY(edit_in_memory(path, format, input));
  return replace_whole(path, edited);
}

namespace {

std::string mime_from_bytes(const TagLib::ByteVector& d) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(d[unsigned(i)]); };
  // Each test checks the length first, so the byte accesses after it stay inside the data. Data
  // that matches no signature gets the generic type.
  const std::size_t n = d.size();
  if (n >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return "image/jpeg";
  if (n >= 8 && d.startsWith(TagLib::ByteVector("\x89PNG\r\n\x1a\n", 8))) return "image/png";
  if (n >= 6 && (d.startsWith("GIF87a") || d.startsWith("GIF89a"))) return "image/gif";
  if (n >= 12 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return "image/webp";
  return "application/octet-stream";
}

// Brings stored spellings such as "PNG" or "image/jpg" to one form. No value means that the type
// is not in this list, and the caller decides what to do then.
std::optional<std::string> known_mime(const std::string& stored) {
  std::string lower = stored;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c < 0x80 ? char(std::tolower(c)) : char(c); });
  if (lower == "image/png" || lower == "png") return "image/png";
  if (lower == "image/jpeg" || lower == "image/jpg" || lower == "jpeg" || lower == "jpg") return "image/jpeg";
  if (lower == "image/tiff" || lower == "tiff") return "image/tiff";
  if (lower == "image/bmp" || lower == "bmp") return "image/bmp";
  if (lower == "image/gif" || lower == "gif") return "image/gif";
  return std::nullopt;
}

// One picture in a form common to all formats, with the ID3v2 numbering for `type`, which FLAC
// pictures share.
struct Candidate {
  int type;
  std::string mime;  // stored, possibly empty
  TagLib::ByteVector data;
};

void id3v2_candidates(TagLib::ID3v2::Tag* tag, std::vector<Candidate>& out) {
  if (!tag) return;
  for (auto* frame : tag->frameList("APIC")) {
    if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
      out.push_back({int(pic->type()), utf8(pic->mimeType()), pic->picture()});
    }
  }
}

void flac_candidates(const TagLib::List<TagLib::FLAC::Picture*>& pics, std::vector<Candidate>& out) {
  for (auto* pic : pics) out.push_back({int(pic->type()), utf8(pic->mimeType()), pic->data()});
}

// The order of the result matters: read_embedded_audio_cover takes the first match, so for FLAC a
// picture in the comment goes before an equal one in the file's own blocks.
std::vector<Candidate> candidates(OpenedAudio& o) {
  std::vector<Candidate> out;
  switch (o.format) {
    case AudioFormat::mp3:
    case AudioFormat::aac: {
      auto& f = static_cast<TagLib::MPEG::File&>(*o.file);
      if (f.hasID3v2Tag()) id3v2_candidates(f.ID3v2Tag(), out);
      break;
    }
    case AudioFormat::wav: {
      auto& f = static_cast<TagLib::RIFF::WAV::File&>(*o.file);
      if (f.hasID3v2Tag()) id3v2_candidates(f.ID3v2Tag(), out);
      break;
    }
    case AudioFormat::aiff: {
      auto& f = static_cast<TagLib::RIFF::AIFF::File&>(*o.file);
      if (f.hasID3v2Tag()) id3v2_candidates(f.tag(), out);
      break;
    }
    case AudioFormat::flac: {
      auto& f = static_cast<TagLib::FLAC::File&>(*o.file);
      if (f.hasXiphComment()) flac_candidates(f.xiphComment()->pictureList(), out);
      flac_candidates(f.pictureList(), out);
      break;
    }
    case AudioFormat::vorbis:
    case AudioFormat::opus: {
      if (auto* x = dynamic_cast<TagLib::Ogg::XiphComment*>(o.file->tag())) flac_candidates(x->pictureList(), out);
      break;
    }
    case AudioFormat::mp4: {
      auto* tag = static_cast<TagLib::MP4::File&>(*o.file).tag();
      if (tag && tag->contains("covr")) {
        for (const auto& art : tag->item("covr").toCoverArtList()) {
          std::string mime = art.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                             : art.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                             : art.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                             : art.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                                                           : "";
          // MP4 stores no picture type. Counting each as a front cover makes the first one win.
          out.push_back({3, mime, art.data()});
        }
      }
      break;
    }
    case AudioFormat::unknown: break;
  }
  // Dropped before the choice, so that an empty front cover cannot hide a usable picture behind
  // it.
  std::erase_if(out, [](const Candidate& c) { return c.data.isEmpty(); });
  return out;
}

}  // namespace

Result<std::optional<EmbeddedAudioCover>> read_embedded_audio_cover(const std::string& path) {
  auto opened = QX_TRY(open_audio_file(path, audio_format_of_file(path)));
  auto all = candidates(opened);
  auto pick = [&]() -> const Candidate* {
    // The type is the outer loop, so a front cover wins over a back cover stored earlier: types
    // {4, 3} pick the second.
    for (int type : {3, 4}) {
      for (const auto& c : all) {
        if (c.type == type) return &c;
      }
    }
    // Without a cover type, the first picture of a recognised type other than TIFF is taken, and
    // failing that simply the first one.
    for (const auto& c : all) {
      auto m = known_mime(c.mime);
      if (m && *m != "image/tiff") return &c;
    }
    return all.empty() ? nullptr : &all.front();
  }();
  // A picture over the limit counts as no cover, not as an error, and no other picture is tried in
  // its place.
  if (!pick || pick->data.size() > kMaxCoverBytes) return std::optional<EmbeddedAudioCover>{};
  // The bytes are examined only when no type is stored. A stored "JPG" becomes "image/jpeg", and a
  // type known_mime does not list, such as "image/webp", is passed on as it stands.
  std::string mime = pick->mime.empty() ? mime_from_bytes(pick->data) : known_mime(pick->mime).value_or(pick->mime);
  return std::optional<EmbeddedAudioCover>(
      EmbeddedAudioCover{mime, encode_base64(std::string_view(pick->data.data(), pick->data.size()))});
}

}  // namespace quorex::media
