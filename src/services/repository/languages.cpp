/*
 * Adds up file sizes below a folder by language and turns the sums into a ranked list with shares
 * and colours. The walk lower-cases a file name's extension and looks it up in a map built once
 * from the constant table. Files whose extension is not in the table are left out of the total
 * too, so the shares are of recognised bytes, not of the whole tree. The sums are completed first
 * because a share needs the final total; only then are entries made, sorted, and the ones past the
 * tenth folded into "Other".
 */
#include "services/repository/languages.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/file_status.h"
#include "services/files/path_argument.h"
#include "services/search/walker.h"

namespace quorex::repository {

namespace {

struct Language {
  std::string_view name;
  std::string_view color;
  // Unused slots stay empty views, which the map builder skips. C++ fills all five, so a language
  // with a sixth extension needs a larger array.
  std::array<std::string_view, 5> extensions;
};

// Also the colour of the "Other" entry, as the table has no language of that name.
constexpr std::string_view kOtherColor = "#8b8b8b";
constexpr std::size_t kListedLanguages = 10;

// Extensions must be lower case and without the dot, because the lookup is exact and the file's
// extension is lower-cased beforehand. Rows match extensions only: "web.dockerfile" counts as
// Dockerfile, while a file named just "Dockerfile" has no dot and is not counted.
constexpr Language kLanguages[] = {
    {"JavaScript", "#f1e05a", {"js", "mjs", "cjs", "jsx"}},
    {"TypeScript", "#3178c6", {"ts", "mts", "cts", "tsx"}},
    {"HTML", "#e34c26", {"htm", "html"}},
    {"CSS", "#563d7c", {"css"}},
    {"SCSS", "#c6538c", {"scss"}},
    {"Less", "#1d365d", {"less"}},
    {"Vue", "#41b883", {"vue"}},
    {"Svelte", "#ff3e00", {"svelte"}},
    {"Rust", "#dea584", {"rs"}},
    {"C", "#555555", {"c", "h"}},
    {"C++", "#f34b7d", {"cc", "cpp", "cxx", "hpp", "hxx"}},
    {"Go", "#00add8", {"go"}},
    {"Zig", "#ec915c", {"zig"}},
    {"Java", "#b07219", {"java"}},
    {"Kotlin", "#a97bff", {"kt", "kts"}},
    {"Scala", "#c22d40", {"scala"}},
    {"Groovy", "#4298b8", {"groovy"}},
    {"C#", "#178600", {"cs"}},
    {"F#", "#b845fc", {"fs"}},
    {"Visual Basic", "#945db7", {"vb"}},
    {"Python", "#3572a5", {"py"}},
    {"Ruby", "#701516", {"rb"}},
    {"PHP", "#4f5d95", {"php"}},
    {"Perl", "#0298c3", {"pl", "pm"}},
    {"Lua", "#000080", {"lua"}},
    {"R", "#198ce7", {"r"}},
    {"Shell", "#89e051", {"sh", "bash", "zsh"}},
    {"PowerShell", "#012456", {"ps1", "psm1"}},
    {"Batch", "#c1f12e", {"bat", "cmd"}},
    {"Swift", "#f05138", {"swift"}},
    {"Objective-C", "#438eff", {"m", "mm"}},
    {"Dart", "#00b4ab", {"dart"}},
    {"JSON", "#292929", {"json"}},
    {"YAML", "#cb171e", {"yml", "yaml"}},
    {"TOML", "#9c4221", {"toml"}},
    {"XML", "#0060ac", {"xml"}},
    {"INI", "#d1dbe0", {"ini", "cfg"}},
    {"Markdown", "#083fa1", {"md", "markdown"}},
    {"reStructuredText", "#141414", {"rst"}},
    {"TeX", "#3d6117", {"tex"}},
    {"SQL", "#e38c00", {"sql"}},
    {"GraphQL", "#e10098", {"gql", "graphql"}},
    {"Protocol Buffers", "#416283", {"proto"}},
    {"Dockerfile", "#384d54", {"dockerfile"}},
    {"Makefile", "#427819", {"makefile"}},
    {"CMake", "#da3434", {"cmake"}},
    {"Nix", "#7e7eff", {"nix"}},
    {"Elixir", "#6e4a7e", {"ex", "exs"}},
    {"Erlang", "#b83998", {"erl", "hrl"}},
    {"Haskell", "#5e5086", {"hs"}},
    {"OCaml", "#3be133", {"ml", "mli"}},
    {"Clojure", "#db5855", {"clj", "cljs", "cljc"}},
    {"Elm", "#60b5cc", {"elm"}},
    {"V", "#4f87c4", {"v"}},
    {"Nim", "#ffc200", {"nim"}},
    {"Crystal", "#000100", {"cr"}},
    {"WebAssembly", "#04133b", {"wasm"}},
};

static_assert(std::size(kLanguages) == 57);

// Built on the first call and kept for the rest of the run. The keys view string literals and the
// values point into the constant table, so neither can dangle.
const std::map<std::string_view, const Language*>& by_extension() {
  static const auto table = [] {
    std::map<std::string_view, const Language*> out;
    for (const auto& language : kLanguages) {
      for (auto extension : language.extensions) {
        // The first insertion wins: an extension listed in two rows would belong to the earlier
        // row.
        if (!extension.empty()) out.emplace(extension, &language);
      }
    }
    return out;
  }();
  return table;
}

// The lower-case extension of a file name; none without one (a name whose only dot begins it
// has none) or when it is not UTF-8.
std::optional<std::string> lower_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // "a.tar.gz" gives "gz" and ".bashrc" gives none. "notes." gives an empty extension, which the
  // table does not hold.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const auto extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  const bool ascii = std::all_of(extension.begin(), extension.end(), [](char c) { return (c & 0x80) == 0; });
  // Only text with a non-ASCII character needs the full Unicode mapping, which can change its byte
  // length; ASCII is shifted in place below.
  if (!ascii) return to_lower_full(extension);
  std::string out(extension);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Compares whole path components, so "/a/.git/hooks" matches and "/a/.github" does not.
bool has_git_component(std::string_view path) {
  std::size_t start = 0;
  // With "<=" the empty component after a trailing slash is still looked at; the loop then ends
  // because start becomes size + 1.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == ".git") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// The returned view points at a literal of the table, so a caller may keep it.
std::optional<std::string_view> language_of_extension(std::string_view extension) {
  const auto& table = by_extension();
  auto found = table.find(extension);
  if (found == table.end()) return std::nullopt;
  return found->second->name;
}

std::string_view language_color(std::string_view name) {
  for (const auto& language : kLanguages) {
    if (language.name == name) return language.color;
  }
  return kOtherColor;
}

LanguageStats language_stats_entry(std::string_view name, std::uint64_t bytes, std::uint64_t total) {
  // A share of nothing is 0, not NaN.
  const double percentage = total == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(total) * 100.0;
  return {std::string(name), bytes, percentage, std::string(language_color(name))};
}

Result<RepoLanguages> get_repo_languages(const std::string& folder) {
  constexpr const char* kNotAFolder = "Path does not exist or is not a directory";
  if (!files::check_absolute_path(folder)) return fail(kNotAFolder);
  auto root = platform::file_status(folder, platform::Follow::yes);
  if (!root || root->kind != platform::FileKind::directory) return fail(kNotAFolder);

  RepoLanguages out;
  // A folder inside a .git directory succeeds with an empty list and a total of 0, without a walk.
  if (has_git_component(folder)) return out;
  // Ordered by name, which later decides the order of languages with equal bytes.
  std::map<std::string_view, std::uint64_t> counted;
  search::WalkOptions options;  // hidden names skipped, every ignore file, those above too
  search::Walker walker(folder, std::move(options));
  while (const auto* entry = walker.next()) {
    if (entry->is_dir()) continue;
    auto extension = lower_extension(entry->name());
    if (!extension) continue;
    auto language = language_of_extension(*extension);
    if (!language) continue;
    // Requested only after the extension is recognised, so other files cost no status lookup here.
    // Links are followed, so the size is that of the target, and a target that is a folder is
    // dropped by the next test.
    auto status = walker.status(platform::Follow::yes);
    if (!status || status->kind == platform::FileKind::directory || status->size == 0) continue;
    counted[*language] += status->size;
    out.total_bytes += status->size;
  }
  // Empty files were skipped above, so a total of 0 means no language was counted.
  if (out.total_bytes == 0) return out;

  for (const auto& [name, bytes] : counted) out.languages.push_back(language_stats_entry(name, bytes, out.total_bytes));
  // Stable, so languages with equal bytes keep the name order of the map.
  std::stable_sort(out.languages.begin(), out.languages.end(),
                   [](const LanguageStats& a, const LanguageStats& b) { return a.bytes > b.bytes; });
  // With 13 languages, the bytes at indexes 10 to 12 are added up before resize discards them, and
  // the list ends with 11 entries. "Other" is appended after the sort and stays last even when it
  // outweighs the tenth language.
  if (out.languages.size() > kListedLanguages) {
    std::uint64_t rest = 0;
    for (std::size_t i = kListedLanguages; i < out.languages.size(); ++i) rest += out.languages[i].bytes;
    out.languages.resize(kListedLanguages);
    if (rest > 0) out.languages.push_back(language_stats_entry("Other", rest, out.total_bytes));
  }
  return out;
}

}  // namespace quorex::repository
