#include "services/repository/git_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include <unicode/utf8.h>

#include "core/file_bytes.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "platform/file_status.h"
#include "platform/run_program.h"
#include "services/files/path_argument.h"
#include "services/metadata/tool_discovery.h"

extern char** environ;

namespace quorex::repository {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeadsPrefix = "ref: refs/heads/";
// A status listing of a few million paths still fits.
constexpr std::size_t kStatusOutputCap = std::size_t{512} << 20;

std::optional<std::string> read_small_text(const fs::path& path) {
  auto bytes = read_file_bytes(path, kGitFileReadLimit);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// Calls `line` with each line: split at line feeds, a carriage return before one dropped.
template <class F>
void for_each_line(std::string_view text, F&& line) {
  while (!text.empty()) {
    auto end = text.find('\n');
    auto current = text.substr(0, end);
    if (end != std::string_view::npos && current.ends_with('\r')) current.remove_suffix(1);
    if (!line(current)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Our environment without any GIT_ variable, and no prompt for credentials.
std::vector<std::string> git_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("GIT_")) continue;
    out.emplace_back(text);
  }
  out.emplace_back("GIT_TERMINAL_PROMPT=0");
  return out;
}

// The files git opens before it looks at the working tree; each that exists must be a regular
// file or a folder, so a pipe among them cannot hold git until its limit.
std::vector<fs::path> git_first_reads(const fs::path& folder) {
  const auto git_dir = folder / ".git";
  return {folder,
          git_dir,
          git_dir / "HEAD",
          git_dir / "commondir",
          git_dir / "config",
          git_dir / "config.worktree",
          git_dir / "index",
          git_dir / "packed-refs",
          git_dir / "info" / "exclude",
          git_dir / "info" / "attributes",
          folder / ".gitignore",
          folder / ".gitattributes",
          folder / ".gitmodules"};
}

platform::RunOptions git_run_options(const std::string& folder, const GitRunSettings& settings) {
  platform::RunOptions options;
  options.limit = settings.limit;
  options.output_cap = kStatusOutputCap;
  options.environment = git_environment();
  options.inputs = git_first_reads(folder);
  return options;
}

bool is_kind(const fs::path& path, std::initializer_list<platform::FileKind> kinds) {
  auto status = platform::file_status(path.string(), platform::Follow::yes);
  return status && std::find(kinds.begin(), kinds.end(), status->kind) != kinds.end();
}

// The names of the filter drivers the repository's own configuration files (and the files
// they include) define, from `git config --list -z --show-scope`.
std::set<std::string> repository_filter_names(std::string_view listing) {
  std::set<std::string> names;
  while (!listing.empty()) {
    auto scope_end = listing.find('\0');
    if (scope_end == std::string_view::npos) break;
    const auto scope = listing.substr(0, scope_end);
    listing.remove_prefix(scope_end + 1);
    auto entry_end = listing.find('\0');
    const auto entry = listing.substr(0, entry_end);
    listing.remove_prefix(entry_end == std::string_view::npos ? listing.size() : entry_end + 1);
    if (scope != "local" && scope != "worktree") continue;
    const auto key = entry.substr(0, entry.find('\n'));
    if (!key.starts_with("filter.")) continue;
    const auto last_dot = key.rfind('.');
    if (last_dot < 7) continue;
    names.emplace(key.substr(7, last_dot - 7));
  }
  return names;
}

}  // namespace

GitRunSettings current_git_run_settings() {
  GitRunSettings settings;
  if (const char* path = std::getenv("PATH")) settings.search_path = path;
  return settings;
}

std::string branch_from_head(std::string_view head) {
  const auto trimmed = trim_unicode_space(head);
  if (head.starts_with(kHeadsPrefix)) return std::string(trimmed.substr(kHeadsPrefix.size()));
  // The first seven characters, not bytes; a sequence cut off by the end stops there.
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(trimmed.size(), INT32_MAX));
  std::int32_t end = 0;
  U8_FWD_N(trimmed.data(), end, length, 7);
  return "detached@" + std::string(trimmed.substr(0, static_cast<std::size_t>(end)));
}

std::string without_credentials(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto authority = scheme_end + 3;
  const auto authority_end = url.find_first_of("/?#", authority);
  const auto at = url.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

std::optional<std::string> origin_url_from_config(std::string_view config) {
  std::optional<std::string> found;
  bool in_origin = false;
  for_each_line(config, [&](std::string_view raw) {
    const auto line = trim_unicode_space(raw);
    if (line.empty()) return true;
    if (line == R"([remote "origin"])") {
      in_origin = true;
    } else if (line.starts_with('[')) {
      in_origin = false;
    } else if (in_origin && line.starts_with("url = ")) {
      found = without_credentials(line.substr(6));
      return false;
    }
    return true;
  });
  return found;
}

GitStatus count_porcelain_v2(std::string_view output) {
  GitStatus counts;
  bool skip_next = false;
  while (!output.empty()) {
    auto end = output.find('\0');
    const auto record = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (std::exchange(skip_next, false)) continue;  // a rename's original path
    if (record.empty()) continue;
    const char kind = record[0];
    if (kind == '?') {
      ++counts.untracked;
    } else if ((kind == '1' || kind == '2' || kind == 'u') && record.size() >= 4) {
      const char x = record[2];
      const char y = record[3];
      if (x != '.') ++counts.staged;
      if (y == 'M' || y == 'D') ++counts.modified;
      skip_next = kind == '2';
    }
  }
  return counts;
}

namespace {

std::optional<GitStatus> run_status(const std::string& folder, const GitRunSettings& settings) {
  const auto git = metadata::find_on_search_path(settings.search_path, "git");
  if (!git) return std::nullopt;
  const auto options = git_run_options(folder, settings);

  auto listed = platform::run_program(*git, {"-C", folder, "config", "--list", "-z", "--show-scope"}, options);
  if (!listed || listed->exit_code != 0) return std::nullopt;

  std::vector<std::string> args{"-C", folder, "--no-optional-locks", "-c", "core.fsmonitor=false"};
  for (const auto& name : repository_filter_names(listed->out)) {
    // `-c` splits at the first "=": a driver whose name holds one cannot be blanked.
    if (name.find('=') != std::string::npos) return std::nullopt;
    for (const char* key : {"clean", "smudge", "process"}) {
      args.insert(args.end(), {"-c", "filter." + name + "." + key + "="});
    }
    args.insert(args.end(), {"-c", "filter." + name + ".required=false"});
  }
  args.insert(args.end(), {"status", "--porcelain=v2", "-z", "--ignore-submodules=dirty"});
  auto status = platform::run_program(*git, args, options);
  if (!status || status->exit_code != 0) return std::nullopt;
  return count_porcelain_v2(status->out);
}

}  // namespace

GitInfo get_git_info(const std::string& folder, const GitRunSettings& settings) {
  GitInfo info;
  if (!files::check_absolute_path(folder)) return info;
  const auto git_dir = fs::path(folder) / ".git";
  // A `.git` is a folder or a file naming one; a folder's HEAD is a regular file. Anything else
  // (a pipe, a device) is no repository, and nothing opens it.
  using Kind = platform::FileKind;
  if (!is_kind(git_dir, {Kind::directory, Kind::regular})) return info;
  if (is_kind(git_dir, {Kind::directory}) && !is_kind(git_dir / "HEAD", {Kind::regular})) return info;
  info.is_git_repo = true;
  if (auto head = read_small_text(git_dir / "HEAD")) info.branch = branch_from_head(*head);
  if (auto config = read_small_text(git_dir / "config")) info.remote_url = origin_url_from_config(*config);
  info.status = run_status(folder, settings);
  return info;
}

}  // namespace quorex::repository
