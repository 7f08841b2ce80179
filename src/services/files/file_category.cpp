#include "services/files/file_category.h"

#include <array>
#include <utility>

#include "services/files/file_entry.h"

namespace quorex::files {

namespace {

using enum FileCategory;

constexpr std::pair<std::string_view, FileCategory> kExtensions[] = {
    {"png", image},      {"jpg", image},      {"jpeg", image},     {"gif", image},       {"bmp", image},
    {"tif", image},      {"tiff", image},     {"webp", image},     {"heic", image},      {"heif", image},
    {"avif", image},     {"svg", image},      {"ico", image},      {"psd", image},       {"dds", image},
    {"raw", image},      {"dng", image},      {"cr2", image},      {"cr3", image},       {"crw", image},
    {"nef", image},      {"nrw", image},      {"arw", image},      {"srf", image},       {"sr2", image},
    {"orf", image},      {"rw2", image},      {"raf", image},      {"pef", image},       {"ptx", image},
    {"rwl", image},      {"srw", image},      {"x3f", image},      {"dcr", image},       {"kdc", image},
    {"3fr", image},      {"fff", image},      {"iiq", image},      {"mef", image},       {"mrw", image},
    {"erf", image},      {"mos", image},      {"bay", image},      {"mp4", video},       {"m4v", video},
    {"webm", video},     {"mpeg", video},     {"mpg", video},      {"ogg", video},       {"ogv", video},
    {"mov", video},      {"avi", video},      {"mkv", video},      {"3gp", video},       {"wmv", video},
    {"flv", video},      {"mp3", audio},      {"wav", audio},      {"aac", audio},       {"m4a", audio},
    {"wma", audio},      {"oga", audio},      {"aif", audio},      {"aiff", audio},      {"flac", audio},
    {"opus", audio},     {"ogg_audio", audio}, {"pdf", document},  {"doc", document},    {"docx", document},
    {"xls", document},   {"xlsx", document},  {"ppt", document},   {"pptx", document},   {"odt", document},
    {"ods", document},   {"odp", document},   {"rtf", document},   {"csv", document},    {"epub", document},
    {"md", document},    {"mdc", document},   {"mkd", document},   {"mdown", document},  {"markdown", document},
    {"txt", plain_text}, {"log", plain_text}, {"text", plain_text}, {"c", code},         {"h", code},
    {"js", code},        {"ts", code},        {"sh", code},        {"py", code},         {"rb", code},
    {"rs", code},        {"go", code},        {"cc", code},        {"cs", code},         {"kt", code},
    {"mjs", code},       {"tsx", code},       {"jsx", code},       {"htm", code},        {"html", code},
    {"css", code},       {"scss", code},      {"sass", code},      {"less", code},       {"xml", code},
    {"yml", code},       {"yaml", code},      {"ini", code},       {"cfg", code},        {"conf", code},
    {"toml", code},      {"json", code},      {"zsh", code},       {"bash", code},       {"cpp", code},
    {"cxx", code},       {"hpp", code},       {"php", code},       {"kts", code},        {"sql", code},
    {"vue", code},       {"java", code},      {"swift", code},     {"svelte", code},     {"7z", archive},
    {"gz", archive},     {"xz", archive},     {"zip", archive},    {"rar", archive},     {"tar", archive},
    {"bz2", archive},    {"dmg", archive},    {"iso", archive},    {"gzip", archive},
};

}  // namespace

FileCategory classify_file_category(std::string_view path) {
  auto lower = lower_case_extension(path);
  if (lower.empty()) return unknown;
  for (const auto& [known, category] : kExtensions) {
    if (lower == known) return category;
  }
  return unknown;
}

std::string_view file_category_label(FileCategory category) {
  static constexpr std::array<std::string_view, 9> kLabels = {
      "Image", "Video", "Audio", "Document", "Plain text", "Code", "Archive", "Folder", "Unknown"};
  return kLabels[static_cast<std::size_t>(category)];
}

std::string_view entry_kind_label(std::string_view name, bool is_dir) {
  return file_category_label(is_dir ? FileCategory::folder : classify_file_category(name));
}

}  // namespace quorex::files
