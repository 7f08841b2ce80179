/*
 * Builds one flat map for an audio file in three passes over the same map: stream properties, then
 * the items of each tag, then fallbacks and aliases. Tag names go through two lookup tables, and a
 * name in neither is kept under an escaped Unknown("...") key. Values that meet under one key are
 * joined with "; ", so the order of the tags decides the order of the parts. The last pass must
 * stay last, because it fills only keys the tags left missing (or, for the year, blank) and copies
 * the finished values to their short names.
 */
#include "services/metadata/audio_fields.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "core/unicode.h"
#include "services/media/adts_properties.h"
#include "services/media/audio_file.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;
using media::AudioFormat;
using media::utf8;

// Both limits count characters, not bytes, and bound the whole joined text of a field rather than
// one item. The larger one applies to the key "Lyrics" alone.
constexpr std::size_t kLyricsLimit = 65'536;
constexpr std::size_t kValueLimit = 8'192;

// TagLib's unified field names, which it gives every tag format the same way, to the
// generic keys. A field TagLib names otherwise keeps its own name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 97> kGenericKeys{{
    {"ALBUM", "AlbumTitle"},
    {"DISCSUBTITLE", "SetSubtitle"},
    {"SHOWNAME", "ShowName"},
    {"GROUPING", "ContentGroup"},
    {"CONTENTGROUP", "ContentGroup"},
    {"TITLE", "TrackTitle"},
    {"SUBTITLE", "TrackSubtitle"},
    {"ORIGINALALBUM", "OriginalAlbumTitle"},
    {"ORIGINALARTIST", "OriginalArtist"},
    {"ORIGINALLYRICIST", "OriginalLyricist"},
    {"ALBUMSORT", "AlbumTitleSortOrder"},
    {"ALBUMARTISTSORT", "AlbumArtistSortOrder"},
    {"TITLESORT", "TrackTitleSortOrder"},
    {"ARTISTSORT", "TrackArtistSortOrder"},
    {"SHOWSORT", "ShowNameSortOrder"},
    {"COMPOSERSORT", "ComposerSortOrder"},
    {"ALBUMARTIST", "AlbumArtist"},
    {"ARTIST", "TrackArtist"},
    {"ARTISTS", "TrackArtists"},
    {"ARRANGER", "Arranger"},
    {"WRITER", "Writer"},
    {"COMPOSER", "Composer"},
    {"CONDUCTOR", "Conductor"},
    {"DIRECTOR", "Director"},
    {"ENGINEER", "Engineer"},
    {"LYRICIST", "Lyricist"},
    {"DJMIXER", "MixDj"},
    {"MIXER", "MixEngineer"},
    {"MUSICIANCREDITS", "MusicianCredits"},
    {"PERFORMER", "Performer"},
    {"PRODUCER", "Producer"},
    {"PUBLISHER", "Publisher"},
    {"LABEL", "Label"},
    {"RADIOSTATION", "InternetRadioStationName"},
    {"RADIOSTATIONOWNER", "InternetRadioStationOwner"},
    {"REMIXER", "Remixer"},
    {"MIXARTIST", "Remixer"},
    {"DISCNUMBER", "DiscNumber"},
    {"DISCTOTAL", "DiscTotal"},
    {"TOTALDISCS", "DiscTotal"},
    {"TRACKNUMBER", "TrackNumber"},
    {"TRACKTOTAL", "TrackTotal"},
    {"TOTALTRACKS", "TrackTotal"},
    {"POPULARIMETER", "Popularimeter"},
    {"RATING", "Popularimeter"},
    {"ITUNESADVISORY", "ParentalAdvisory"},
    {"DATE", "RecordingDate"},
    {"YEAR", "Year"},
    {"RELEASEDATE", "ReleaseDate"},
    {"ORIGINALDATE", "OriginalReleaseDate"},
    {"ISRC", "Isrc"},
    {"BARCODE", "Barcode"},
    {"CATALOGNUMBER", "CatalogNumber"},
    {"WORK", "Work"},
    {"MOVEMENTNAME", "Movement"},
    {"MOVEMENTNUMBER", "MovementNumber"},
    {"MOVEMENTCOUNT", "MovementTotal"},
    {"MUSICBRAINZ_TRACKID", "MusicBrainzRecordingId"},
    {"MUSICBRAINZ_RELEASETRACKID", "MusicBrainzTrackId"},
    {"MUSICBRAINZ_ALBUMID", "MusicBrainzReleaseId"},
    {"MUSICBRAINZ_RELEASEGROUPID", "MusicBrainzReleaseGroupId"},
    {"MUSICBRAINZ_ARTISTID", "MusicBrainzArtistId"},
    {"MUSICBRAINZ_ALBUMARTISTID", "MusicBrainzReleaseArtistId"},
    {"MUSICBRAINZ_WORKID", "MusicBrainzWorkId"},
    {"COMPILATION", "FlagCompilation"},
    {"PODCAST", "FlagPodcast"},
    {"FILETYPE", "FileType"},
    {"OWNER", "FileOwner"},
    {"TAGGINGDATE", "TaggingTime"},
    {"LENGTH", "Length"},
    {"ORIGINALFILENAME", "OriginalFileName"},
    {"MEDIA", "OriginalMediaType"},
    {"ENCODEDBY", "EncodedBy"},
    {"ENCODED_BY", "EncodedBy"},
    {"ENCODING", "EncoderSoftware"},
    {"ENCODER", "EncoderSoftware"},
    {"ENCODERSETTINGS", "EncoderSettings"},
    {"ENCODINGTIME", "EncodingTime"},
    {"REPLAYGAIN_ALBUM_GAIN", "ReplayGainAlbumGain"},
    {"REPLAYGAIN_ALBUM_PEAK", "ReplayGainAlbumPeak"},
    {"REPLAYGAIN_TRACK_GAIN", "ReplayGainTrackGain"},
    {"REPLAYGAIN_TRACK_PEAK", "ReplayGainTrackPeak"},
    {"FILEWEBPAGE", "AudioFileUrl"},
    {"AUDIOSOURCEWEBPAGE", "AudioSourceUrl"},
    {"COMMERCIALURL", "CommercialInformationUrl"},
    {"COPYRIGHTURL", "CopyrightUrl"},
    {"ARTISTWEBPAGE", "TrackArtistUrl"},
    {"RADIOSTATIONWEBPAGE", "RadioStationUrl"},
    {"PAYMENTWEBPAGE", "PaymentUrl"},
    {"PUBLISHERWEBPAGE", "PublisherUrl"},
    {"GENRE", "Genre"},
    {"INITIALKEY", "InitialKey"},
    {"COLOR", "Color"},
    {"MOOD", "Mood"},
    {"BPM", "Bpm"},
    {"COPYRIGHT", "CopyrightMessage"},
    {"LICENSE", "License"},
}};

// Searched only after the first table misses, so a name present in both would take its key from
// the first. The declared size must equal the number of rows: a larger one would add empty rows,
// and an empty name would then match one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMoreGenericKeys{{
    {"PODCASTDESC", "PodcastDescription"},
    {"PODCASTCATEGORY", "PodcastSeriesCategory"},
    {"PODCASTURL", "PodcastUrl"},
    {"PODCASTID", "PodcastGlobalUniqueId"},
    {"PODCASTKEYWORDS", "PodcastKeywords"},
    {"COMMENT", "Comment"},
    {"DESCRIPTION", "Description"},
    {"LANGUAGE", "Language"},
    {"SCRIPT", "Script"},
    {"LYRICS", "Lyrics"},
    {"UNSYNCEDLYRICS", "Lyrics"},
    {"XID", "AppleXid"},
    {"APPLEXID", "AppleXid"},
    {"ITUNESGROUPING", "AppleId3v2ContentGroup"},
}};

// Exact, case-sensitive match. Several names may lead to one key (REMIXER and MIXARTIST both give
// "Remixer"), and their values are then merged by `add_item`. The answer views a string literal,
// so it stays valid after `native` is gone.
std::optional<std::string_view> generic_key(std::string_view native) {
  for (const auto& [name, key] : kGenericKeys) {
    if (name == native) return key;
  }
  for (const auto& [name, key] : kMoreGenericKeys) {
    if (name == native) return key;
  }
  return std::nullopt;
}

// Unknown("NAME"), the name escaped as a quoted text.
std::string unknown_key(std::string_view native) {
  std::string out = "Unknown(\"";
  // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up are not mistaken for control
  // characters; they pass through unchanged.
  for (unsigned char c : native) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", unsigned(c));
          out += buffer;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\")";
}

// At most `limit` characters, never cut inside one.
std::string cut_to(std::string text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut below can only fall on the first
    // byte of a character. With a limit of 2, "aéb" is cut at byte 3 and leaves "aé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == limit) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// The whole trimmed text must be one decimal number that fits 32 bits: " 07 " gives 7, while
// "12a", "-1" and "4294967296" give none.
std::optional<std::uint32_t> parse_number(std::string_view s) {
  s = trim_unicode_space(s);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

struct Item {
  std::string key;
  std::string value;
};

// Whether `joined` ("a; b; c") already holds `value` as one of its parts: a text two tags share is shown once.
bool holds_part(std::string_view joined, std::string_view value) {
  // Compares whole parts, never substrings: "Rock; Pop" holds "Pop" but not "Po".
  for (std::size_t from = 0;;) {
    const auto end = joined.find("; ", from);
    if (joined.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from) == value) return true;
    if (end == std::string_view::npos) return false;
    // May land exactly at the end of the text, which `substr` accepts and answers as an empty last
    // part.
    from = end + 2;
  }
}

// Merges one item into the map: blank text adds nothing, a new key is created, and an existing key
// gets the value appended unless it already holds it. The description becomes part of the value
// before that test, so "x" and "[note] x" count as different and are both kept.
void add_item(MetadataMap& fields, std::string key, std::string_view raw, std::string_view description) {
  auto value = std::string(trim_unicode_space(raw));
  if (value.empty()) return;
  if (!description.empty()) value = "[" + std::string(description) + "] " + value;
  const std::size_t limit = key == "Lyrics" ? kLyricsLimit : kValueLimit;
  auto it = fields.find(key);
  if (it == fields.end()) {
    fields.emplace(std::move(key), cut_to(std::move(value), limit));
  } else if (it->second.empty()) {
    // A blank entry is replaced rather than appended to, so the result does not begin with "; ".
    it->second = cut_to(std::move(value), limit);
  } else if (!holds_part(it->second, value)) {
    // The limit is applied again to the joined text, so a field that is already full takes nothing
    // more from later tags.
    it->second = cut_to(it->second + "; " + value, limit);
  }
}

// The items of one tag. TagLib keeps a description after a colon ("COMMENT:desc",
// "PERFORMER:guitar") and a number with its total as "n/total".
// TagLib's property names upper-case an ID3v2 description; the frames keep it as written.
std::map<std::string, std::string, std::less<>> id3v2_descriptions(TagLib::Tag& tag) {
  // Maps the upper-cased description to the one written in the frame, so that `collect_tag` can
  // restore its letter case. A tag that is not ID3v2 gives an empty map, and descriptions then
  // stay as the property name has them.
  std::map<std::string, std::string, std::less<>> out;
  auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(&tag);
  if (!id3) return out;
  for (const char* id : {"COMM", "USLT"}) {
    for (auto* frame : id3->frameList(id)) {
      TagLib::String description;
      if (auto* c = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) description = c->description();
      if (auto* l = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame)) description = l->description();
      // `emplace` keeps the first entry, so of two descriptions that differ only in letter case
      // the first frame's spelling is used for both.
      out.emplace(utf8(description.upper()), utf8(description));
    }
  }
  return out;
}

// Adds each property of one tag to the shared map. A property "COMMENT:MY NOTE" whose frame says
// "My Note" gives the key "Comment" and the value "[My Note] text".
void collect_tag(MetadataMap& fields, TagLib::Tag& tag, bool id3v1) {
  const auto props = media::tag_properties(tag);
  const auto descriptions = id3v2_descriptions(tag);
  for (const auto& [name, values] : props) {
    std::string native = utf8(name);
    std::string description;
    auto key = generic_key(native);
    if (!key) {
      // Reached only when the full name is unknown. If the part before the first colon is unknown
      // as well, the full name, colon included, goes into the Unknown key.
      if (auto colon = native.find(':'); colon != std::string::npos) {
        if (auto prefixed = generic_key(std::string_view(native).substr(0, colon))) {
          key = prefixed;
          description = native.substr(colon + 1);
          if (auto it = descriptions.find(description); it != descriptions.end()) description = it->second;
        }
      }
    }
    // An ID3v1 tag stores just a year, so its DATE must not be shown as a recording date.
    if (id3v1 && native == "DATE") key = "Year";
    // Ratings are left out of the map on purpose of this test alone: both POPULARIMETER and RATING
    // translate to this key.
    if (key == "Popularimeter") continue;
    const std::string map_key = key ? std::string(*key) : unknown_key(native);
    for (const auto& v : values) {
      std::string text = utf8(v);
      // "3/12" is split into number 3 and total 12. "3/" yields only the number, because
      // `add_item` drops the blank total.
      if ((map_key == "TrackNumber" || map_key == "DiscNumber") && text.find('/') != std::string::npos) {
        const auto slash = text.find('/');
        const std::string number = text.substr(0, slash);
        const bool has_total = !trim_unicode_space(text.substr(slash + 1)).empty();
        // "0/total" is a total without a number.
        if (!(has_total && parse_number(number) == 0u)) add_item(fields, map_key, number, description);
        add_item(fields, map_key == "TrackNumber" ? "TrackTotal" : "DiscTotal", text.substr(slash + 1), description);
        continue;
      }
      add_item(fields, map_key, text, description);
    }
  }
}

// Only these four property types are asked for a sample depth; for the others 0 means unknown, and
// the caller then leaves "BitsPerSample" out.
int bits_per_sample(const TagLib::AudioProperties& p) {
  if (auto* x = dynamic_cast<const TagLib::FLAC::Properties*>(&p)) return x->bitsPerSample();
  if (auto* x = dynamic_cast<const TagLib::RIFF::WAV::Properties*>(&p)) return x->bitsPerSample();
  if (auto* x = dynamic_cast<const TagLib::RIFF::AIFF::Properties*>(&p)) return x->bitsPerSample();
  if (auto* x = dynamic_cast<const TagLib::MP4::Properties*>(&p)) return x->bitsPerSample();
  return 0;
}

// Zero and below stand for unknown and become empty text, so the key can be present without
// claiming a value.
std::string positive_or_empty(long long v) { return v > 0 ? std::to_string(v) : std::string(); }

// "Duration", "Bitrate", "SampleRate" and "Channels" are set in every case, blank (or "0" for the
// duration) when unknown. "OverallBitrate" and "BitsPerSample" appear only when they can be worked
// out.
void collect_properties(MetadataMap& fields, media::OpenedAudio& o, const fs::path& path) {
  long long ms = 0, bitrate = 0, rate = 0, channels = 0, bits = 0;
  if (o.format == AudioFormat::aac) {
    // TagLib finds no MPEG frames in an ADTS stream; its frame headers give the facts.
    if (auto adts = media::read_adts_properties(path)) {
      ms = static_cast<long long>(adts->duration_ms);
      bitrate = adts->bitrate_kbps;
      rate = adts->sample_rate;
      channels = adts->channels;
    }
  } else if (const auto* p = o.file->audioProperties()) {
    ms = p->lengthInMilliseconds();
    bitrate = p->bitrate();
    rate = p->sampleRate();
    channels = p->channels();
    bits = bits_per_sample(*p);
  }
  // Whole seconds, rounded down: 215,999 ms gives "215".
  fields.insert_or_assign("Duration", std::to_string(ms > 0 ? ms / 1000 : 0));
  fields.insert_or_assign("Bitrate", positive_or_empty(bitrate));
  // The whole file's bits over its playing time, tags and container included.
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // Bits per millisecond equal kilobits per second, so no further scaling is needed: 5,000,000
  // bytes over 200,000 ms give 40,000,000 / 200,000 = 200. The test on `ms` also keeps the
  // division from dividing by zero.
  if (!ec && ms > 0) fields.insert_or_assign("OverallBitrate", positive_or_empty(static_cast<long long>(size * 8 / std::uint64_t(ms))));
  fields.insert_or_assign("SampleRate", positive_or_empty(rate));
  fields.insert_or_assign("Channels", positive_or_empty(channels));
  if (bits > 0) fields.insert_or_assign("BitsPerSample", std::to_string(bits));
}

// Never overwrites: a target already in the map wins, and a missing source adds nothing.
void copy_alias(MetadataMap& fields, std::string_view from, std::string_view to) {
  if (fields.contains(to)) return;
  if (auto it = fields.find(from); it != fields.end()) fields.emplace(std::string(to), it->second);
}

// Numbers read from the primary tag alone, used as fallbacks by `add_aliases`. A track or disc
// number or total of 0 counts as absent; the year is kept as parsed.
struct MainTagNumbers {
  std::optional<std::uint32_t> track, track_total, disc, disc_total, year;
};

std::optional<std::uint32_t> nonzero(std::optional<std::uint32_t> v) { return v == 0u ? std::nullopt : v; }

MainTagNumbers main_tag_numbers(TagLib::Tag& tag) {
  const auto props = media::tag_properties(tag);
  // Answers the first value of the first name that has one; further values of that name are
  // ignored.
  auto first = [&](std::initializer_list<const char*> names) -> std::optional<std::string> {
    for (const char* name : names) {
      auto it = props.find(name);
      if (it != props.end() && !it->second.isEmpty()) return utf8(it->second.front());
    }
    return std::nullopt;
  };
  MainTagNumbers out;
  // A total after the slash wins over the separate total fields, which are asked only when the
  // slash gave none or gave 0. For example "7/0" with TRACKTOTAL "12" gives 7 of 12.
  auto pair = [&](const char* key, const char* total_a, const char* total_b, auto& number, auto& total) {
    if (auto text = first({key})) {
      const auto slash = text->find('/');
      // Without a slash the position is `npos`, and `substr` then takes the whole text as the
      // number.
      number = nonzero(parse_number(std::string_view(*text).substr(0, slash)));
      if (slash != std::string::npos) total = nonzero(parse_number(std::string_view(*text).substr(slash + 1)));
    }
    if (!total) {
      if (auto text = first({total_a, total_b})) total = nonzero(parse_number(*text));
    }
  };
  pair("TRACKNUMBER", "TRACKTOTAL", "TOTALTRACKS", out.track, out.track_total);
  pair("DISCNUMBER", "DISCTOTAL", "TOTALDISCS", out.disc, out.disc_total);
  if (auto text = first({"YEAR"})) out.year = parse_number(*text);
  // Also taken when YEAR exists but is not a plain number. A DATE of "2004-05-01" gives 2004.
  if (!out.year) {
    if (auto text = first({"DATE"})) {
      if (auto y = year_from_date_text(*text)) out.year = parse_number(*y);
    }
  }
  return out;
}

// Runs after every tag has been collected, since it reacts to what is still missing. `main` may be
// null, in which case only the values already in the map are used.
void add_aliases(MetadataMap& fields, TagLib::Tag* main) {
  copy_alias(fields, "TrackTitle", "Title");
  copy_alias(fields, "TrackArtist", "Artist");
  copy_alias(fields, "AlbumTitle", "Album");

  auto year = fields.find("Year");
  if (year == fields.end() || trim_unicode_space(year->second).empty()) {
    std::optional<std::string> found;
    // The recording date is preferred; the release date is tried when the first is missing or does
    // not begin with four digits.
    for (const char* date : {"RecordingDate", "ReleaseDate"}) {
      if (auto it = fields.find(date); it != fields.end()) found = year_from_date_text(it->second);
      if (found) break;
    }
    if (found) fields.insert_or_assign("Year", *found);
  }

  if (main) {
    const auto numbers = main_tag_numbers(*main);
    // Fills gaps only, so a number collected from any tag stays as it is.
    auto put = [&](const char* key, std::optional<std::uint32_t> v) {
      if (v && !fields.contains(key)) fields.emplace(key, std::to_string(*v));
    };
    put("TrackNumber", numbers.track);
    put("TrackTotal", numbers.track_total);
    put("DiscNumber", numbers.disc);
    put("DiscTotal", numbers.disc_total);
    put("Year", numbers.year);
    // The tag's own comment serves only when no tag gave an item under "Comment", with or without
    // a description.
    const std::string comment = utf8(main->comment());
    if (!trim_unicode_space(comment).empty() && !fields.contains("Comment")) fields.emplace("Comment", comment);
  }
  // These two copies come after the fallbacks above, so that "Track" and "Disk" also receive a
  // number that only `main_tag_numbers` found.
  copy_alias(fields, "TrackNumber", "Track");
  copy_alias(fields, "DiscNumber", "Disk");
}

}  // namespace

// What follows the four digits is not looked at: "20040501" gives "2004", while "May 2004" gives
// none.
std::optional<std::string> year_from_date_text(std::string_view text) {
  text = trim_unicode_space(text);
  if (text.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  return std::string(text.substr(0, 4));
}

Result<MetadataMap> read_audio_fields(const fs::path& path) {
  auto opened = QX_TRY(media::open_audio_file(path, media::audio_format_of_file(path)));
  MetadataMap fields;
  collect_properties(fields, opened, path);
  // The tags are reached through pointers to objects that TagLib's file owns, so `opened` must
  // live until the aliases are done.
  const auto tags = media::tags_of(opened);
  for (const auto& [tag, id3v1] : tags.tags) collect_tag(fields, *tag, id3v1);
  add_aliases(fields, tags.primary);
  return fields;
}

}  // namespace quorex::metadata
