// The EXIF walker over a file of the input's bytes (JPEG, TIFF or WebP, recognised by content),
// then every value it read formatted as the metadata panel shows it.

#include <cstdint>

#include "fuzz_file.h"
#include "services/metadata/exif_reader.h"
#include "services/metadata/exif_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::metadata;
  const auto path = quorex::fuzzing::fuzz_file("exif", data, size);
  auto fields = read_exif_fields(path);
  if (!fields) return 0;
  for (const auto& field : *fields) {
    (void)exif_context_name(field.context);
    (void)collect_exif_field_values(field.value);
  }
  return 0;
}
