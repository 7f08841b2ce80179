#pragma once

// Steam's text key-value files (.vdf, .acf): one root key with a string or an object of
// further pairs. Quoted and bare tokens, the escapes \" \\ \n \t, // comments; "[$...]"
// conditions are ignored and #include / #base are never followed.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"

namespace quorex::steam {

struct VdfValue;

// Entries in file order; a key may occur more than once, and look-up takes the first.
// Its copy and move are declared here and defaulted once VdfValue is complete: clang asks
// whether they throw while VdfValue is still being defined.
struct VdfObject {
  std::vector<std::pair<std::string, VdfValue>> entries;
  const VdfValue* find(std::string_view key) const;

  VdfObject();
  VdfObject(const VdfObject&);
  VdfObject(VdfObject&&) noexcept;
  VdfObject& operator=(const VdfObject&);
  VdfObject& operator=(VdfObject&&) noexcept;
  ~VdfObject();
};

struct VdfValue {
  std::variant<std::string, VdfObject> value;
  const std::string* string() const { return std::get_if<std::string>(&value); }
  const VdfObject* object() const { return std::get_if<VdfObject>(&value); }
};

inline VdfObject::VdfObject() = default;
inline VdfObject::VdfObject(const VdfObject&) = default;
inline VdfObject::VdfObject(VdfObject&&) noexcept = default;
inline VdfObject& VdfObject::operator=(const VdfObject&) = default;
inline VdfObject& VdfObject::operator=(VdfObject&&) noexcept = default;
inline VdfObject::~VdfObject() = default;

struct VdfRoot {
  std::string key;
  VdfValue value;
};

inline constexpr int kVdfDepthLimit = 64;
// Tokens of one text, conditions and directives included: a text past it is refused.
inline constexpr std::size_t kVdfTokenLimit = 2'000'000;
inline constexpr std::size_t kVdfTextReadLimit = std::size_t{64} << 20;

// The first root pair of the text; what follows it is not read. Fails with "too many tokens"
// past kVdfTokenLimit.
Result<VdfRoot> parse_vdf_text(std::string_view text);

// A regular file of at most `limit` bytes, opened without waiting, as UTF-8 text.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path, std::size_t limit);

// read_utf8_file and parse_vdf_text; none for anything that fails.
std::optional<VdfRoot> read_vdf_file(const std::filesystem::path& path);

// The value under `keys` followed from `object`, each looked up exactly; none when a step is
// missing or not an object.
const VdfValue* vdf_path(const VdfObject& object, std::initializer_list<std::string_view> keys);

// The values of `"<key>"`, one or more Unicode white-space characters, then `"<value>"`,
// matched from the start of the text without overlapping, at most `most` of them.
std::vector<std::string_view> quoted_values_after(std::string_view text, std::string_view key,
                                                  std::size_t most = static_cast<std::size_t>(-1));

}  // namespace quorex::steam
