#pragma once

// The one naming rule for what a writer stages beside its target (a temporary, a copy, a
// backup of the item it replaces): "." + the target's name + ".quorex-" + a kind + "-" + a
// random UUID + ".tmp". A sweep reads the target and the kind back from the name alone, and
// the kind tells it how a name a killed writer left is settled.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorex {

// The kinds, by writer.
namespace staged_kind {
inline constexpr std::string_view save = "save";          // a durable save of one of the home's files
inline constexpr std::string_view autosave = "autosave";  // a text save, an autosave, an image edit
inline constexpr std::string_view copy = "copy";          // a new file: a copy, an imported image
inline constexpr std::string_view compress = "compress";  // an archive being written
inline constexpr std::string_view extract = "extract";    // an extraction's staging folder
inline constexpr std::string_view replace = "replace";    // the new item of a copy that replaces
inline constexpr std::string_view replaced = "replaced";  // the old item a replace set aside
inline constexpr std::string_view write = "write";        // a stage a folder bundle's journal names
}  // namespace staged_kind
// (A plug-in's staging and backup folders keep the names its install and its commands know,
// "<id>.install_staging", "<id>.bak" and "<id>.uninstall_staging"; the install settle takes them.)

// How what a killed writer left under a kind is settled.
enum class StagedSettling {
  remove,       // never whole or no longer needed: removed
  put_back,     // an old item set aside: back under its name when that is free, else to the trash
  by_journal,   // named by a durable journal, whose recovery publishes or removes it
};

// The settling of a kind; none for a kind no writer uses.
std::optional<StagedSettling> staged_settling(std::string_view kind);

// A fresh staged name for `target_name`; `kind` is lower-case letters.
std::string staged_name(std::string_view target_name, std::string_view kind);

struct StagedName {
  std::string target_name;
  std::string kind;
};

// The target and the kind of a name the rule made; none for any other name.
std::optional<StagedName> parse_staged_name(std::string_view name);

// Marks staged paths as in use by a writer of this process for as long as it lives; a sweep
// leaves them alone. (A staged file held open under a lock needs no mark.)
class LiveStagedNames {
 public:
  explicit LiveStagedNames(std::vector<std::filesystem::path> paths);
  ~LiveStagedNames();
  LiveStagedNames(const LiveStagedNames&) = delete;
  LiveStagedNames& operator=(const LiveStagedNames&) = delete;

 private:
  std::vector<std::filesystem::path> paths_;
};

bool is_live_staged(const std::filesystem::path& path);

}  // namespace quorex
