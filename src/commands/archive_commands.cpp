/*
 * Carries the archive commands from the page to the archive service. Each one settles its optional
 * arguments or checks its input where needed, then returns the service's result or failure as it
 * came. Extraction is the one command with shared state, since its cancel flag lives in the folder
 * scan registry.
 */
#include "commands/archive_commands.h"

#include <sys/stat.h>

#include "lib/rename_recovery.h"
#include "services/archive/archive_compress.h"
#include "services/folder_scan/folder_scan.h"

namespace quorex::commands {

namespace archive = services::archive;

Result<archive::ArchivePreview> get_archive_preview_cmd(std::string archive_path,
                                                        std::optional<std::uint32_t> max_entries) {
  struct stat info {};
  // `stat` follows symbolic links, so a link to a regular file passes, while a folder, a device
  // and a missing path get the same message.
  if (::stat(archive_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("Not a file or file not found");
  return archive::archive_preview(archive_path, archive::preview_cap(max_entries));
}

Result<bool> archive_needs_password_cmd(std::string archive_path) {
  return archive::archive_needs_password(archive_path);
}

Result<archive::ExtractResult> extract_archive_cmd(std::string archive_path, std::optional<std::string> dest_path,
                                                   std::optional<std::string> password,
                                                   std::optional<std::string> scan_id) {
  std::optional<std::filesystem::path> dest;
  if (dest_path) dest = *dest_path;
  std::optional<folder_scan::FolderScanRegistration> registration;
  // The registration is declared outside this `if` because `options.cancelled` is a raw pointer to
  // its flag, so it must outlive the extraction. A refused registration ends the command before
  // anything is extracted.
  if (scan_id) registration.emplace(QX_TRY(folder_scan::register_folder_scan(*scan_id)));
  archive::ExtractOptions options;
  if (registration) options.cancelled = registration->flag().get();
  // Failing to get the journal folder does not stop the extraction; the option then keeps its
  // default.
  if (auto journals = lib::extraction_journal_dir()) options.journal_folder = std::move(*journals);
  return archive::archive_extract(archive_path, dest, password, options);
}

Result<std::string> compress_cmd(std::vector<std::string> paths, std::string output_path, std::string format,
                                 std::optional<std::string> password, std::optional<bool> overwrite) {
  const auto parsed = archive::parse_compress_format(format);
  if (!parsed) return fail("Unsupported format: " + format);
  return archive::archive_compress(paths, output_path, *parsed, password, overwrite.value_or(false));
}

}  // namespace quorex::commands
