// The archive preview over a file of the input's bytes: the first byte picks the file's kind (its
// extension: ZIP, tar, gzip-compressed tar or 7z), the rest is the file. libarchive walks its
// entries for the listing, beside the ZIP directory and 7z header readers, then the password check.

#include <cstdint>

#include "fuzz_file.h"
#include "services/archive/archive_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::services::archive;
  if (size == 0) return 0;
  static const char* const kNames[] = {"a.zip", "a.tar", "a.tar.gz", "a.7z"};
  const auto path = quorex::fuzzing::fuzz_file(kNames[data[0] % 4], data + 1, size - 1);
  (void)archive_preview(path, 500);
  (void)archive_needs_password(path);
  return 0;
}
