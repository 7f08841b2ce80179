/*
 * Runs ExifTool on a camera-RAW file and flattens its JSON report into a map of texts. The
 * extractor passes the tool's output to exiftool_fields, which converts each member with
 * exif_value_text; arrays recurse through exiftool_list_text. Width and height are filled in last,
 * from the fields already collected. Failures along the way end in an empty map, and only a
 * time-out is reported apart from the others.
 */
#include "services/metadata/exiftool_metadata.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

#include "core/unicode.h"
#include "core/utf8.h"
#include "json/read.h"
#include "services/metadata/external_tool.h"

namespace quorex::metadata {

namespace {

namespace fs = std::filesystem;

// Entries are lower case and have no dot. The size is spelled out, so it must change with the
// list: a larger size than the entries need would leave empty extensions at the end.
constexpr std::array<std::string_view, 28> kRawExtensions{
    "raw", "dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "raf", "pef",
    "ptx", "rwl", "srw", "x3f", "dcr", "kdc", "3fr", "fff", "iiq", "mef", "mrw", "erf", "mos", "bay"};

// Whole numbers lose their fraction, so 24.0 gives "24" while 0.5 stays "0.5". The bound lies
// below 2^53, where doubles still hold every integer exactly, so the cast can neither overflow nor
// change the value. Larger and non-finite values take the shortest form of to_chars, for example
// "1e+20".
std::string number_text(double value) {
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
    return std::to_string(static_cast<long long>(value));
  }
  std::array<char, 64> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return std::string(buffer.data(), end);
}

// A key the report already has is left alone. Otherwise the first source present wins, so the
// order of the list is the order of preference; with no source present the key stays absent.
void add_dimension(MetadataMap& fields, std::string_view key, std::initializer_list<std::string_view> sources) {
  if (fields.contains(key)) return;
  for (auto source : sources) {
    if (auto found = fields.find(source); found != fields.end()) {
      fields.emplace(std::string(key), found->second);
      return;
    }
  }
}

class ExifToolExtractor final : public MetadataExtractor {
 public:
  ExifToolExtractor(std::optional<fs::path> exiftool, std::chrono::milliseconds limit)
      : exiftool_(std::move(exiftool)), limit_(limit) {}

  MetadataKind kind() const override { return MetadataKind::camera_raw; }
  std::span<const std::string_view> extensions() const override { return kRawExtensions; }

  Result<TimedMetadata> extract_with_timeout(const fs::path& path) const override {
    if (!exiftool_) return TimedMetadata{};
    // An absolute path can never be read as one of ExifTool's options.
    std::error_code error;
    const auto target = fs::absolute(path, error);
    if (error) return TimedMetadata{};
    // The path goes in twice: once as the input the runner checks, once as the argument ExifTool
    // reads. The -n option asks for plain numbers instead of ExifTool's formatted descriptions.
    auto run = run_external_tool(*exiftool_, target, {"-json", "-n", "-api", "LargeFileSupport=1", target.native()}, limit_);
    if (!run) return TimedMetadata{{}, run.error().kind == ToolRunError::Kind::TimedOut};
    // Output printed before a non-zero exit is dropped, not used in part.
    if (run->exit_code != 0) return TimedMetadata{};
    return TimedMetadata{exiftool_fields(run->stdout_bytes), false};
  }

 private:
  std::optional<fs::path> exiftool_;
  std::chrono::milliseconds limit_;
};

}  // namespace

std::optional<std::string> exif_value_text(const json::Value& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Unsigned is tested before signed so that a value above the signed 64-bit range, such as
  // 18446744073709551615, keeps its digits.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) return number_text(value.get<double>());
  if (value.is_string()) {
    const auto trimmed = trim_unicode_space(value.get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  if (value.is_array()) {
    // Nested arrays come out flat, because each element passes through this function again: [1,
    // [2, 3], null] gives "1, 2, 3". The empty check has to come before front().
    auto texts = exiftool_list_text(value);
    if (texts.empty()) return std::nullopt;
    std::string joined = std::move(texts.front());
    for (std::size_t i = 1; i < texts.size(); ++i) joined += ", " + texts[i];
    return joined;
  }
  return std::nullopt;
}

std::vector<std::string> exiftool_list_text(const json::Value& elements) {
  std::vector<std::string> texts;
  for (const auto& element : elements) {
    if (auto text = exif_value_text(element)) texts.push_back(std::move(*text));
  }
  return texts;
}

MetadataMap exiftool_fields(std::string_view output) {
  // The bytes are made valid UTF-8 before parsing, so one badly encoded tag need not cost the
  // whole report.
  auto parsed = json::parse(to_utf8_lossy(output));
  if (!parsed || !parsed->is_array() || parsed->empty()) return {};
  const auto& first = parsed->front();
  if (!first.is_object()) return {};
  MetadataMap fields;
  for (const auto& [key, value] : first.items()) {
    if (key == "ExifTool" || key == "SourceFile") continue;
    if (auto text = exif_value_text(value)) fields.insert_or_assign(key, std::move(*text));
  }
  if (fields.empty()) return fields;
  // This runs after the loop because it looks only at collected fields; a source that had no text
  // counts as absent. The source keys stay in the map beside the new ones.
  add_dimension(fields, "Width", {"ImageWidth", "ExifImageWidth", "RawImageFullWidth"});
  add_dimension(fields, "Height", {"ImageHeight", "ExifImageHeight", "RawImageFullHeight"});
  return fields;
}

std::unique_ptr<MetadataExtractor> make_exiftool_extractor(std::optional<fs::path> exiftool,
                                                           std::chrono::milliseconds limit) {
  return std::make_unique<ExifToolExtractor>(std::move(exiftool), limit);
}

}  // namespace quorex::metadata
