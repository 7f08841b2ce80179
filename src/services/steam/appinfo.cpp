/*
 * Finds one app's entry in Steam's appinfo.vdf, decodes it into a tree of shared objects and draws
 * the app's details from that tree. A cached look-up opens the first candidate, asks a
 * process-wide cache by path, app id and modification time, and on a miss scans the entry list
 * through a bounded read window. The matching entry's bytes go to a node decoder, which charges
 * what it builds against a byte budget. An entry that is malformed is passed over, while exceeding
 * the decoded size or key name limit fails the look-up.
 */
#include "services/steam/appinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fmt/format.h>
#include <glib.h>

#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/linux/unique_fd.h"

namespace quorex::steam {

namespace fs = std::filesystem;

namespace {

// Leading bytes of an entry that are passed over before its node starts; an entry no longer than
// this has no node to decode.
constexpr std::size_t kEntrySkip = 60;
// One allowance for all the asset keys of an app together, spent before duplicates are removed.
constexpr std::size_t kAssetBudget = 80;

// Reads a regular file with pread through one window of bounded size: a file that shrinks
// meanwhile reads short, where a mapping of it would fault.
class FileWindow {
 public:
  // The descriptor is borrowed and must stay open as long as the window is used. The size is fixed
  // here, so bytes appended to the file later are not seen.
  FileWindow(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  std::uint64_t size() const { return size_; }

  // `n` bytes at `offset`, valid until the next call; empty past the end or on a short read.
  std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t n) {
    // Compared by subtraction because `offset + n` could wrap for a huge offset taken from the
    // file.
    if (offset > size_ || size_ - offset < n) return {};
    // Refills unless the whole range is already held. With start_ 1000 and filled_ 500, offset
    // 1400 with n 100 is served from the buffer (400 + 100 = 500), while n 101 reads again from
    // 1400.
    if (offset < start_ || offset - start_ + n > filled_) {
      // The buffer grows past the usual window only for a larger request. Filling beyond `n` lets
      // the small reads that follow be served without a system call.
      buffer_.resize(std::max(n, kAppInfoWindow));
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - offset));
      std::size_t got = 0;
      while (got < wanted) {
        const ssize_t r = ::pread(fd_, buffer_.data() + got, wanted - got, static_cast<off_t>(offset + got));
        // A signal that interrupts the read is no failure; the same range is asked for again.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
      }
      // Set even after a short read, so that start_ and filled_ keep describing what the buffer
      // now holds.
      start_ = offset;
      filled_ = got;
      if (got < n) return {};
    }
    return {buffer_.data() + (offset - start_), n};
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

// Builds the number byte by byte, so neither the host's byte order nor alignment matters: 34 12 00
// 00 reads as 0x1234. On failure `at` and `out` are left as they were.
template <class T>
bool read_le(std::span<const std::uint8_t> bytes, std::size_t& at, T& out) {
  if (at > bytes.size() || bytes.size() - at < sizeof(T)) return false;
  // Shifting happens in the unsigned type, so a high top byte does not run into the sign bit; the
  // cast to T comes last.
  std::make_unsigned_t<T> value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::make_unsigned_t<T>>(bytes[at + i]) << (8 * i);
  out = static_cast<T>(value);
  at += sizeof(T);
  return true;
}

// Bytes up to a zero byte, which is consumed: UTF-8 when valid, else one character per byte.
std::optional<std::string> read_cstring(std::span<const std::uint8_t> bytes, std::size_t& at) {
  if (at > bytes.size()) return std::nullopt;
  const auto* start = bytes.data() + at;
  // The search stays within the span. Without a zero byte the string counts as cut off and `at`
  // does not move; "abc" and its zero at 0 leave `at` at 4.
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(start, 0, bytes.size() - at));
  if (zero == nullptr) return std::nullopt;
  std::string_view raw(reinterpret_cast<const char*>(start), static_cast<std::size_t>(zero - start));
  at += raw.size() + 1;
  if (is_valid_utf8(raw)) return std::string(raw);
  return latin1_to_utf8(raw);
}

void append_code_point(std::string& out, char32_t c) {
  // g_unichar_to_utf8 may write up to six bytes and adds no terminator, hence the explicit length.
  char buffer[6];
  const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
  out.append(buffer, static_cast<std::size_t>(n));
}

// UTF-16 little-endian up to a pair of zero bytes, which is consumed.
std::optional<std::string> read_wide_string(std::span<const std::uint8_t> bytes, std::size_t& at) {
  std::vector<char16_t> units;
  while (true) {
    // A single byte left over is half a unit and counts as truncation, like a missing terminator.
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    if (unit == 0) break;
    units.push_back(unit);
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of `i` keeps the second half from being read again.
      append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form, so the replacement character
      // stands in for it.
      append_code_point(out, 0xFFFD);
    } else {
      append_code_point(out, u);
    }
  }
  return out;
}

// The text rule: numbers as digits, strings trimmed, an object's "english" or first non-empty
// string; empty counts as absent.
std::optional<std::string> value_text(const AppInfoValue& value) {
  auto non_empty = [](std::string_view text) -> std::optional<std::string> {
    auto trimmed = trim_unicode_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  };
  // Zero is a value, not an absence: it gives "0".
  if (auto* number = std::get_if<std::uint64_t>(&value.value)) return std::to_string(*number);
  if (auto* text = value.string()) return non_empty(*text);
  if (auto* object = value.object()) {
    // An "english" entry that is blank or no string falls through to the loop, which tries the
    // object's direct strings only; numbers and nested objects are passed by.
    if (auto english = object->find("english"); english != object->end() && english->second.string()) {
      if (auto text = non_empty(*english->second.string())) return text;
    }
    for (const auto& [key, entry] : *object) {
      if (auto* text = entry.string()) {
        if (auto found = non_empty(*text)) return found;
      }
    }
  }
  return std::nullopt;
}

// Either test is enough: "library_600x900" passes by its word and "a1b2.jpg" by its ending.
// Lower-casing first makes "Hero.PNG" pass as well.
bool is_library_asset_name(const std::string& name) {
  if (name.size() < 4) return false;
  const auto lower = to_lower_full(name);
  for (const char* part : {"library", "capsule", "hero", "header"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  for (const char* end : {".jpg", ".png", ".webp"}) {
    if (lower.ends_with(end)) return true;
  }
  return false;
}

// Walks depth first. `budget` is shared by reference with the nested calls, so once it reaches 0
// the whole recursion unwinds, whichever level spent the last of it.
void collect_library_assets(const AppInfoObject& object, std::vector<std::string>& out, std::size_t& budget,
                            int depth) {
  for (const auto& [key, value] : object) {
    if (budget == 0) return;
    if (auto* text = value.string()) {
      std::string trimmed(trim_unicode_space(*text));
      if (is_library_asset_name(trimmed)) {
        out.push_back(std::move(trimmed));
        --budget;
      }
    } else if (auto* inner = value.object(); inner != nullptr && depth < kAppInfoDepthLimit) {
      collect_library_assets(*inner, out, budget, depth + 1);
    }
  }
}

// Null both for a missing key and for a value that is no object, so callers need one test only.
const AppInfoObject* object_at(const AppInfoObject& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : found->second.object();
}

// Decodes node bodies, giving each key name one shared copy and counting what the result
// takes. A limit that is passed refuses the whole look-up, where a malformed entry is only
// passed over.
class NodeDecoder {
 public:
  // Holds references to the bytes, the key table and the counter, which must outlive the decoder.
  // `decoded` is added to and not reset, so the caller chooses where the budget starts.
  NodeDecoder(std::span<const std::uint8_t> bytes, const std::vector<std::string>* keys, std::size_t& decoded)
      : bytes_(bytes), keys_(keys), decoded_(decoded) {
    // One empty slot per table name, filled when that name is first used.
    if (keys_ != nullptr) table_.resize(keys_->size());
  }

  bool refused() const { return refused_; }

  Result<AppInfoObject> node(std::size_t& at, int depth) {
    // Bounds the recursion and with it the call stack. The root is depth 0, so the deepest node
    // allowed is one below the limit. This failure does not set refused_, so decode_entry treats
    // it as a malformed entry.
    if (depth >= kAppInfoDepthLimit) return fail("appinfo VDF nesting too deep");
    const auto truncated = [] { return fail("appinfo VDF entry ends early"); };
    AppInfoObject object;
    while (true) {
      std::uint8_t type = 0;
      if (!read_le(bytes_, at, type)) return truncated();
      // The end marker has no key after it, so it must be handled before read_key.
      if (type == 8) return object;
      if (type > 8) return fail("appinfo VDF unknown field type: " + std::to_string(type));
      AppInfoKey key = QX_TRY(read_key(at));
      // Charged before the value is built, so the budget stops the work before a field's memory is
      // taken.
      QX_TRY_VOID(charge(kFieldBytes));
      AppInfoValue value;
      switch (type) {
        case 0:
          QX_TRY_VOID(charge(kObjectBytes));
          // Subtrees are shared and constant, which lets decode_entry hand out a nested object
          // without copying it.
          value.value = std::make_shared<const AppInfoObject>(QX_TRY(node(at, depth + 1)));
          break;
        case 1:
        case 5: {
          auto text = type == 1 ? read_cstring(bytes_, at) : read_wide_string(bytes_, at);
          if (!text) return truncated();
          QX_TRY_VOID(charge_text(*text));
          value.value = std::move(*text);
          break;
        }
        case 2: {
          std::uint32_t number = 0;
          if (!read_le(bytes_, at, number)) return truncated();
          // Widened without a sign: FF FF FF FF becomes 4294967295, not -1.
          value.value = std::uint64_t{number};
          break;
        }
        default: {
          // These types are stepped over by width, 8 bytes for type 7 and 4 for the rest. The key
          // is still stored, with a default value, and the next field starts at the right byte.
          const std::size_t width = type == 7 ? 8 : 4;
          if (at > bytes_.size() || bytes_.size() - at < width) return truncated();
          at += width;
        }
      }
      // A repeated key keeps its last value; the charge for the earlier one is not given back.
      object.insert_or_assign(std::move(key), std::move(value));
    }
  }

 private:
  // A map node with its key and value, and an object's control block.
  static constexpr std::size_t kFieldBytes = sizeof(AppInfoObject::value_type) + 4 * sizeof(void*);
  static constexpr std::size_t kObjectBytes = sizeof(AppInfoObject) + 2 * sizeof(void*);

  Result<AppInfoKey> read_key(std::size_t& at) {
    if (keys_ != nullptr) {
      std::uint32_t index = 0;
      if (!read_le(bytes_, at, index)) return fail("appinfo VDF entry ends early");
      // An index outside the table does not fail the entry: the field gets the empty name, and
      // several such fields in one object overwrite each other.
      if (index >= keys_->size()) return shared(std::string());
      auto& key = table_[index];
      if (!key) {
        // The text is charged on first use only; a name used by a thousand fields costs its bytes
        // once, as the fields share the pointer.
        QX_TRY_VOID(charge_text((*keys_)[index]));
        key = std::make_shared<const std::string>((*keys_)[index]);
      }
      return key;
    }
    auto text = read_cstring(bytes_, at);
    if (!text) return fail("appinfo VDF entry ends early");
    if (text->size() > kAppInfoKeyNameLimit) {
      refused_ = true;
      return fail(fmt::format("appinfo.vdf key name is longer than the limit of {} bytes", kAppInfoKeyNameLimit));
    }
    return shared(std::move(*text));
  }

  // Returns the one copy of an inline name, making it on first sight, so repeated names are
  // neither stored nor charged again.
  Result<AppInfoKey> shared(std::string text) {
    auto found = inline_.find(text);
    if (found != inline_.end()) return found->second;
    QX_TRY_VOID(charge_text(text));
    auto key = std::make_shared<const std::string>(text);
    // `text` is moved only after `key` has been made from it; the other order would store an empty
    // name.
    inline_.emplace(std::move(text), key);
    return key;
  }

  Status charge_text(const std::string& text) { return charge(text.size() + 2 * sizeof(void*)); }

  Status charge(std::size_t bytes) {
    // The total stays above the limit after a refusal, so later charges on the same counter fail
    // too.
    decoded_ += bytes;
    if (decoded_ <= kAppInfoDecodedLimit) return {};
    // Tells decode_entry that a limit was passed, which ends the look-up, while other failures
    // only pass the entry over.
    refused_ = true;
    return fail(fmt::format("appinfo.vdf entry decodes to more than the limit of {} bytes", kAppInfoDecodedLimit));
  }

  std::span<const std::uint8_t> bytes_;
  const std::vector<std::string>* keys_;
  std::size_t& decoded_;
  std::vector<AppInfoKey> table_;
  std::map<std::string, AppInfoKey, std::less<>> inline_;
  bool refused_ = false;
};

struct DecodedEntry {
  std::shared_ptr<const AppInfoObject> root;  // null when nothing decodes
  std::size_t bytes = 0;
};

// Decoded entries by file and app id, bounded in count and bytes.
class EntryCache {
 public:
  using Key = std::pair<std::string, std::uint32_t>;

  std::shared_ptr<const AppInfoObject> find(const Key& key, std::int64_t mtime_seconds) {
    std::scoped_lock lock(mutex_);
    auto found = entries_.find(key);
    // A changed modification time counts as a miss. The stale slot stays until insert replaces or
    // evicts it.
    if (found == entries_.end() || found->second.mtime_seconds != mtime_seconds) return nullptr;
    found->second.used = ++clock_;
    // The caller shares ownership, so the tree stays valid if another thread evicts the slot
    // afterwards.
    return found->second.entry.root;
  }

  void insert(const Key& key, std::int64_t mtime_seconds, DecodedEntry entry) {
    // An entry bigger than the whole allowance would empty the cache and still not fit.
    if (entry.bytes > kAppInfoCacheBytes) return;
    std::scoped_lock lock(mutex_);
    // The slot being replaced goes first; otherwise its bytes would count in the loop below and
    // push out other entries needlessly.
    if (auto found = entries_.find(key); found != entries_.end()) {
      bytes_ -= found->second.entry.bytes;
      entries_.erase(found);
    }
    // Evicts the least recently used until both bounds hold. If the byte bound were 100 with 90 in
    // use, a 20-byte entry would need the others to come down to 80. The emptiness test keeps
    // min_element from returning end().
    while (!entries_.empty() &&
           (entries_.size() >= kAppInfoCacheEntries || bytes_ + entry.bytes > kAppInfoCacheBytes)) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      bytes_ -= oldest->second.entry.bytes;
      entries_.erase(oldest);
    }
    bytes_ += entry.bytes;
    entries_.insert_or_assign(key, Slot{mtime_seconds, std::move(entry), ++clock_});
  }

 private:
  struct Slot {
    std::int64_t mtime_seconds;
    DecodedEntry entry;
    std::uint64_t used;
  };
  // Guards the map, the byte total and the clock together; bytes_ must equal the sum over the
  // slots.
  std::mutex mutex_;
  std::map<Key, Slot> entries_;
  std::size_t bytes_ = 0;
  // A counter, not a time: the slot with the smallest `used` was touched longest ago.
  std::uint64_t clock_ = 0;
};

EntryCache& cache() {
  // A local static is initialised once even when several threads arrive together.
  static EntryCache entries;
  return entries;
}

template <class T>
bool read_le_at(FileWindow& file, std::uint64_t& at, T& out) {
  // A range the window cannot give comes back as an empty span, which read_le refuses, so `at`
  // moves only after a full read.
  auto bytes = file.at(at, sizeof(T));
  std::size_t inner = 0;
  if (!read_le(bytes, inner, out)) return false;
  at += sizeof(T);
  return true;
}

Result<std::vector<std::string>> read_key_table(FileWindow& file, std::uint64_t table) {
  std::uint32_t count = 0;
  if (!read_le_at(file, table, count)) return fail("appinfo.vdf key table lies past the end of the file");
  if (count > kAppInfoKeyLimit) {
    return fail(fmt::format("appinfo.vdf key table holds {} names, more than the limit of {}", count, kAppInfoKeyLimit));
  }
  // Each name takes at least its zero byte: a count past the bytes left cannot be met.
  if (count > file.size() - table) return fail("appinfo.vdf key table ends early");
  // `span` equals the byte limit only when at least that much of the file is left; the loop uses
  // this to tell a table cut by the limit from one cut by the file's end.
  const auto span = static_cast<std::size_t>(std::min<std::uint64_t>(file.size() - table, kAppInfoKeyTableBytes));
  auto bytes = file.at(table, span);
  if (bytes.size() != span) return fail("appinfo.vdf key table could not be read");
  std::vector<std::string> keys;
  // `count` has been held against both the key limit and the bytes left, so a forged number cannot
  // reserve a huge block.
  keys.reserve(count);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto name = read_cstring(bytes, at);
    if (!name) {
      if (span == kAppInfoKeyTableBytes) {
        return fail(fmt::format("appinfo.vdf key table is larger than the limit of {} bytes", kAppInfoKeyTableBytes));
      }
      return fail("appinfo.vdf key table ends early");
    }
    if (name->size() > kAppInfoKeyNameLimit) {
      return fail(fmt::format("appinfo.vdf key name is longer than the limit of {} bytes", kAppInfoKeyNameLimit));
    }
    keys.push_back(std::move(*name));
  }
  return keys;
}

// The decoded root of `app_id`'s entry, null when the scan does not decode it, or why the
// file is refused.
Result<DecodedEntry> decode_entry(FileWindow& file, std::uint32_t app_id, const std::atomic_bool* stop = nullptr) {
  if (file.size() > kAppInfoFileLimit) {
    return fail(fmt::format("appinfo.vdf is larger than the limit of {} bytes", kAppInfoFileLimit));
  }
  std::uint64_t at = 0;
  std::uint32_t magic = 0;
  std::uint32_t unused = 0;
  if (!read_le_at(file, at, magic) || !read_le_at(file, at, unused)) return DecodedEntry{};
  if (magic != kAppInfoInlineKeys && magic != kAppInfoKeyTable) return DecodedEntry{};
  std::uint64_t list_end = file.size();
  std::vector<std::string> keys;
  if (magic == kAppInfoKeyTable) {
    std::int64_t offset = 0;
    if (!read_le_at(file, at, offset)) return DecodedEntry{};
    const std::uint64_t table = offset <= 0 ? 0 : static_cast<std::uint64_t>(offset);
    if (table > file.size()) return DecodedEntry{};
    keys = QX_TRY(read_key_table(file, table));
    // The entry list may not run into the key table.
    list_end = table;
    // The place the three reads above already reached: 4 + 4 + 8 = 16.
    at = 16;
  }
  while (true) {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    // A stopped scan looks like an app that was not found; its null root keeps read_steam_appinfo
    // from caching it.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return DecodedEntry{};
    if (!read_le_at(file, at, id)) return DecodedEntry{};
    // A zero id closes the list. `at` is already past the id here, so an id that reaches the key
    // table ends the scan as well.
    if (id == 0 || at >= list_end) return DecodedEntry{};
    if (!read_le_at(file, at, size)) return DecodedEntry{};
    if (size > file.size() - at) return DecodedEntry{};
    const std::uint64_t entry_start = at;
    // Moves on before any `continue`, so a skipped entry leads to the next one: a start of 24 and
    // a size of 100 put `at` at 124.
    at += size;
    // An entry larger than the limit is passed over like one that does not decode.
    if (id != app_id || size <= kEntrySkip || size > kAppInfoEntryLimit) continue;
    // This span points into the window's buffer, so `file` must not be read again until the
    // decoder is done.
    auto entry = file.at(entry_start, size);
    if (entry.size() != size) return DecodedEntry{};
    std::size_t inner = kEntrySkip;
    std::size_t decoded = 0;
    NodeDecoder decoder(entry, magic == kAppInfoKeyTable ? &keys : nullptr, decoded);
    auto node = decoder.node(inner, 0);
    if (!node) {
      if (decoder.refused()) return fail(fmt::format("{} (app {})", node.error(), app_id));
      // The scan goes on, so a later entry with the same id can still answer.
      continue;
    }
    if (auto found = node->find("appinfo"); found != node->end()) {
      if (auto* nested = std::get_if<std::shared_ptr<const AppInfoObject>>(&found->second.value)) {
        // Unwraps the outer "appinfo" object; the shared pointer keeps the inner one alive once
        // `node` is gone.
        return DecodedEntry{*nested, decoded};
      }
      node->erase(found);
    }
    return DecodedEntry{std::make_shared<const AppInfoObject>(std::move(*node)), decoded};
  }
}

// Size and time come from the open descriptor, so they describe the very file that is read even if
// the path is replaced meanwhile.
struct OpenedFile {
  platform::UniqueFd fd;
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;
};

std::optional<OpenedFile> open_regular_file(const fs::path& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the fstat below then turns
  // away what is no regular file.
  OpenedFile file{platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))};
  if (!file.fd) return std::nullopt;
  struct stat info {};
  if (::fstat(file.fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime < 0) return std::nullopt;
  file.size = static_cast<std::uint64_t>(info.st_size);
  file.mtime_seconds = info.st_mtime;
  return file;
}

}  // namespace

Result<AppInfoObject> parse_appinfo_vdf_node(std::span<const std::uint8_t> bytes, std::size_t& at,
                                             const std::vector<std::string>* keys, std::size_t& decoded) {
  NodeDecoder decoder(bytes, keys, decoded);
  return decoder.node(at, 0);
}

SteamAppDetails extract_steam_app_details(const AppInfoObject& root) {
  SteamAppDetails details;
  const AppInfoObject* common = object_at(root, "common");
  if (common == nullptr) {
    // Accepts a tree with or without the outer "appinfo" level, so trees from
    // parse_appinfo_vdf_node work as well as unwrapped ones.
    if (const auto* appinfo = object_at(root, "appinfo")) common = object_at(*appinfo, "common");
  }
  if (common != nullptr) {
    auto text_of = [&](const char* key) -> std::optional<std::string> {
      auto found = common->find(key);
      return found == common->end() ? std::nullopt : value_text(found->second);
    };
    details.name = text_of("name");
    details.app_type = text_of("type");
    details.oslist = text_of("oslist");
    std::size_t budget = kAssetBudget;
    for (const char* key : {"library_assets_full", "library_assets", "library_capsule", "library_hero"}) {
      if (budget == 0) break;
      auto found = common->find(key);
      if (found == common->end()) continue;
      if (auto* text = found->second.string()) {
        if (is_library_asset_name(*text)) {
          details.library_assets.push_back(*text);
          --budget;
        }
      } else if (auto* inner = found->second.object()) {
        collect_library_assets(*inner, details.library_assets, budget, 1);
      }
    }
  }
  const AppInfoObject* extended = object_at(root, "extended");
  if (extended == nullptr) {
    if (const auto* appinfo = object_at(root, "appinfo")) extended = object_at(*appinfo, "extended");
  }
  if (extended != nullptr) {
    for (const auto& [key, value] : *extended) {
      // The keys are compared in lower case by a loop, since a direct find would miss "Homepage".
      const auto lower = to_lower_full(*key);
      if (lower == "homepage") {
        if (auto text = value_text(value)) details.homepage = std::move(text);
      } else if (lower == "developer") {
        if (auto text = value_text(value)) details.developer = std::move(text);
      } else if (lower == "publisher") {
        if (auto text = value_text(value)) details.publisher = std::move(text);
      } else if (lower == "developer_url" || lower == "publisher_url" || lower == "support_url") {
        // Fills a gap only, while "homepage" overwrites. The homepage key therefore wins in either
        // order, and a blank one leaves the fallback in place.
        if (!details.homepage) details.homepage = value_text(value);
      }
    }
  }
  auto& assets = details.library_assets;
  // std::unique drops only neighbours that are equal, so the sort must come first.
  std::sort(assets.begin(), assets.end());
  assets.erase(std::unique(assets.begin(), assets.end()), assets.end());
  return details;
}

std::vector<fs::path> steam_appinfo_candidates(const std::optional<fs::path>& steam_folder,
                                               std::span<const fs::path> default_roots) {
  std::vector<fs::path> candidates;
  auto add = [&](const fs::path& path) {
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end()) candidates.push_back(path);
  };
  // The client's own folders first: a file under a browsed tree is anyone's.
  for (const auto& root : default_roots) add(root / "appcache" / "appinfo.vdf");
  if (steam_folder) add(*steam_folder / "appcache" / "appinfo.vdf");
  // Runs after the duplicates are out and keeps the order, which matters because
  // read_steam_appinfo reads only the first path. The error_code form makes a missing file false
  // instead of throwing.
  std::erase_if(candidates, [](const fs::path& path) {
    std::error_code error;
    return !fs::is_regular_file(path, error);
  });
  return candidates;
}

// Goes past the cache and keeps the reason for a failure; success with a null pointer means no
// entry was decoded.
Result<std::shared_ptr<const AppInfoObject>> read_appinfo_entry(const fs::path& path, std::uint32_t app_id) {
  auto file = open_regular_file(path);
  if (!file) return fail("appinfo.vdf is not a readable regular file");
  FileWindow window(file->fd.get(), file->size);
  return QX_TRY(decode_entry(window, app_id)).root;
}

SteamAppDetails read_steam_appinfo(std::span<const fs::path> candidates, std::uint32_t app_id,
                                   const std::atomic_bool* stop) {
  if (candidates.empty()) return {};
  const auto& path = candidates.front();
  auto file = open_regular_file(path);
  if (!file) return {};
  const auto key = std::make_pair(path.string(), app_id);
  // The file is opened before the cache is asked because the modification time is part of the
  // match.
  if (auto cached = cache().find(key, file->mtime_seconds)) return extract_steam_app_details(*cached);
  FileWindow window(file->fd.get(), file->size);
  auto entry = decode_entry(window, app_id, stop);
  if (!entry || !entry->root) return {};
  // Extracted before the entry is moved into the cache. Failures and missing apps are not cached,
  // so they are scanned for again next time.
  auto details = extract_steam_app_details(*entry->root);
  cache().insert(key, file->mtime_seconds, std::move(*entry));
  return details;
}

}  // namespace quorex::steam
