/*
 * Runs the external 7zz program and turns its output into a list of items or an error text. The
 * tool's path comes from a search over PATH and is passed to listing or extraction, which build
 * their run options the same way. Both handle a run that failed before they look at the exit code,
 * and only a zero code counts as success. Nothing is kept between calls.
 */
#include "services/archive/seven_zip_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/run_program.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kListingCap = std::size_t{256} << 20;

std::string run_failure(const platform::RunProgramError& error) {
  using Kind = platform::RunProgramError::Kind;
  switch (error.kind) {
    case Kind::Spawn: return "could not start 7zz: " + error.text;
    case Kind::OutputTooLarge: return "7zz listing is too large";
    case Kind::TimedOut: return "7zz did not finish";
    case Kind::NotRegular: return "the archive is not a regular file: " + error.text;
    default: return "7zz failed: " + error.text;
  }
}

// 7-Zip's "ERROR: …" lines, or its exit code when it printed none.
std::string tool_failure(const platform::ProgramOutput& output) {
  std::string errors;
  // Standard error is read first, so its messages lead; the added newline keeps its last line from
  // merging with the first line of standard output.
  std::istringstream lines(output.err + "\n" + output.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("ERROR: ")) {
      if (!errors.empty()) errors += "; ";
      errors += line.substr(7);
    } else if (!errors.empty() && errors.size() < 4096 && line.find("Wrong password") != std::string::npos) {
      // A wrong-password line is joined on only after an ERROR line has been seen, and only while
      // the text is under 4096 bytes.
      errors += " " + line;
    }
  }
  if (errors.empty()) return "7zz exited with code " + std::to_string(output.exit_code);
  return errors;
}

platform::RunOptions options_with(const fs::path& archive, const std::optional<std::string>& password) {
  platform::RunOptions options;
  options.inputs = {archive};
  // Without a password 7-Zip reads an empty answer, so it never waits at its prompt.
  options.input = password ? *password + "\n" : std::string();
  options.output_cap = kListingCap;
  return options;
}

// Stops at the first character that is not a digit, so "120" gives 120 and an empty value gives 0.
std::uint64_t number(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<fs::path> find_seven_zip_tool() {
  const char* search = std::getenv("PATH");
  // An unset PATH falls back to two system directories; empty parts of the path are skipped, not
  // taken as the current directory.
  std::string_view rest = search != nullptr ? search : "/usr/bin:/bin";
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      fs::path candidate = fs::path(dir) / "7zz";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

Result<std::vector<SevenZipItem>> list_with_seven_zip(const fs::path& tool, const fs::path& archive,
                                                      const std::optional<std::string>& password) {
  // The "--" ends the switches, so an archive name that starts with a dash is still read as a
  // name.
  auto ran = platform::run_program(tool, {"l", "-slt", "-sccUTF-8", "--", archive.string()}, options_with(archive, password));
  if (!ran) return fail(run_failure(ran.error()));
  if (ran->exit_code != 0) return fail(tool_failure(*ran));
  std::vector<SevenZipItem> items;
  std::istringstream lines(ran->out);
  std::string line;
  // Lines up to the row of ten dashes describe the archive itself and carry a Path of their own,
  // which must not become an item.
  bool in_items = false;
  SevenZipItem item;
  bool have_item = false;
  auto finish = [&] {
    if (have_item) items.push_back(std::move(item));
    item = SevenZipItem{};
    have_item = false;
  };
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!in_items) {
      in_items = line == "----------";
      continue;
    }
    if (line.empty()) {
      finish();
      continue;
    }
    // Splitting at the first " = " keeps later ones in the value: "Path = a = b" yields the path
    // "a = b".
    const auto eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string_view key = std::string_view(line).substr(0, eq);
    const std::string_view value = std::string_view(line).substr(eq + 3);
    if (key == "Path") {
      finish();
      have_item = true;
      item.path = value;
    } else if (!have_item) {
      continue;
    } else if (key == "Folder") {
      item.is_dir = value == "+";
    } else if (key == "Size") {
      item.size = number(value);
    } else if (key == "Packed Size") {
      item.packed = number(value);
    } else if (key == "Attributes") {
      if (value.starts_with("D")) item.is_dir = true;
    }
  }
  // The last item may have no blank line after it, so it is stored here.
  finish();
  return items;
}

Status extract_with_seven_zip(const fs::path& tool, const fs::path& archive, const fs::path& folder,
                              const std::string& password) {
  auto ran = platform::run_program(tool, {"x", "-y", "-bd", "-o" + folder.string(), "--", archive.string()},
                                   options_with(archive, password));
  if (!ran) return fail(run_failure(ran.error()));
  if (ran->exit_code != 0) return fail(tool_failure(*ran));
  return {};
}

}  // namespace quorex::services::archive
