#pragma once

// A new ZIP, tar.gz or 7z archive of files and folders, written to a temporary sibling and
// moved over the output only when complete.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorex::services::archive {

enum class CompressFormat { Zip, TarGz, SevenZip };

// "zip"; "tar.gz", "tgz", "targz"; "7z", "sevenz"; in any case. Anything else is none.
std::optional<CompressFormat> parse_compress_format(std::string_view text);

// While an archive is written it has no name (O_TMPFILE), or where the file system cannot do
// that a staged name of kind "compress" in the output's folder, locked for as long as its
// writer lives.

// Settles the staged names killed writers left in `folder`, and removes the hidden names of
// `output_name` earlier versions left ("." + name + ".quorex-" + six characters); each
// compress runs it before it writes there.
void remove_stale_compress_outputs(const std::filesystem::path& folder, std::string_view output_name);

// Each input under its own name; a folder with everything below it. A link is stored as a link,
// never as what it leads to; devices, FIFOs and sockets are skipped, and so is the archive
// being written. An existing output is refused ("… already exists") unless `overwrite`.
// Answers the output path as text.
Result<std::string> archive_compress(const std::vector<std::string>& paths, const std::filesystem::path& output,
                                     CompressFormat format, const std::optional<std::string>& password,
                                     bool overwrite = false);

}  // namespace quorex::services::archive
