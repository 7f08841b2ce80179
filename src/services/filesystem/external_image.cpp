/*
 * Imports image bytes into a folder as a new file. The suggested name is sanitised, the content is
 * written whole to a staged file, and that file is then published under the first free name.
 * Limits and folder checks come first and fail the Result; later trouble goes through failed(),
 * which answers a FileOperation marked unsuccessful.
 */
#include "services/filesystem/external_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_name_characters.h"
#include "core/io_error.h"
#include "core/staged_name.h"
#include "core/unicode.h"
#include "core/write_all.h"
#include "platform/staged_file.h"
#include "services/file_ops/path_text.h"

namespace quorex::services {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultName = "dropped-image";
constexpr int kMaxNameNumber = 10'000;

// Changes ASCII letters alone, whatever the locale, so the bytes of other UTF-8 characters pass
// through unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_reserved_device_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  // "com1" to "com9" and "lpt1" to "lpt9" match; "com0" and "com10" do not.
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
         lower[3] <= '9';
}

// "<stem> (<n>)<.ext>", the extension being what follows the last dot that does not begin
// the name.
std::string numbered_name(std::string_view name, int number) {
  // With number 1, "archive.tar.gz" becomes "archive.tar (1).gz". In ".env" the dot begins the
  // name, so the whole is the stem and gives ".env (1)".
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string out = std::string(stem) + " (" + std::to_string(number) + ")";
  if (has_extension) out += name.substr(dot);
  return out;
}

file_ops::FileOperation failed(std::string source, const fs::path& destination, std::string cause) {
  return {std::move(source), file_ops::path_text(destination), false, "Import failed: " + cause, std::nullopt};
}

}  // namespace

std::string sanitize_external_image_name(std::optional<std::string_view> suggested) {
  std::string_view given = suggested.value_or(std::string_view());
  // Both separators count, whatever system the name came from: "C:\pics\cat.png" gives "cat.png".
  if (const auto cut = given.find_last_of("/\\"); cut != std::string_view::npos) given = given.substr(cut + 1);
  given = trim_unicode_space(given);
  if (given.empty()) return std::string(kDefaultName);

  std::string name;
  replace_file_name_characters(given, "_", name);
  // A view into `name`, so each return below copies it into a new string.
  std::string_view kept = name;
  while (!kept.empty() && (kept.front() == '.' || kept.front() == ' ')) kept.remove_prefix(1);
  while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.remove_suffix(1);
  kept = trim_unicode_space(kept);
  if (kept.empty()) return std::string(kDefaultName);
  // Checked after the trimming, which can uncover such a name: "con." becomes "con" and then
  // "_con".
  if (is_reserved_device_name(kept)) return "_" + std::string(kept);
  return std::string(kept);
}

Result<file_ops::FileOperation> save_external_image_bytes(const fs::path& dest_dir,
                                                          std::optional<std::string_view> suggested_name,
                                                          std::string_view content, std::string source) {
  // Comes before any disk access; content of exactly the limit is accepted.
  if (content.size() > kExternalImageMaxBytes) return fail("Image is too large to import");
  struct stat info {};
  if (::stat(dest_dir.c_str(), &info) != 0) return fail("Destination directory does not exist");
  if (!S_ISDIR(info.st_mode)) return fail("Destination is not a directory");

  const std::string name = sanitize_external_image_name(suggested_name);
  // Written whole before it takes a name, then created new, never over an existing entry (a
  // link included): a taken name moves on to the next number, so two imports at once cannot
  // replace each other's file, and a process killed part-way leaves no half image.
  fs::path destination = dest_dir / name;
  // Staged in the destination folder itself and written once; the loop below retries just the
  // name.
  auto staged = platform::StagedFile::create(dest_dir, name, staged_kind::copy, 0666);
  if (!staged) return failed(std::move(source), destination, io_error_text(staged.error()));
  if (int error = write_all(staged->fd(), content); error != 0) {
    return failed(std::move(source), destination, io_error_text(error));
  }
  std::optional<std::string> renamed;
  // The first round tries the plain name and each later one the number set before it. Round 10,001
  // tries "(10000)", and if that is taken too the import gives up.
  for (int number = 1;; ++number) {
    auto placed = staged->publish(destination, platform::StagedFile::Replace::no);
    if (placed) break;
    // Only a taken name is worth another try; a full disk or a missing permission would fail the
    // same way under the next number.
    if (placed.error() != EEXIST) return failed(std::move(source), destination, io_error_text(placed.error()));
    if (number > kMaxNameNumber) return failed(std::move(source), destination, "no free file name is left");
    renamed = numbered_name(name, number);
    destination = dest_dir / *renamed;
  }
  // `renamed` holds a value only when the plain name was taken.
  return file_ops::FileOperation{std::move(source), file_ops::path_text(destination), true, std::nullopt,
                                 std::move(renamed)};
}

}  // namespace quorex::services
