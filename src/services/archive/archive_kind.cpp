#include "services/archive/archive_kind.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/utf8.h"

namespace quorex::services::archive {

namespace fs = std::filesystem;

namespace {

// The final component in ASCII lower case; none when there is none or it is not text.
std::optional<std::string> lower_name(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || !is_valid_utf8(name)) return std::nullopt;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Splits on "/" and "\", resolving "." and "..": false when ".." climbs above the start.
bool resolve_components(std::string_view text, std::vector<std::string_view>& parts) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

std::string joined(const std::vector<std::string_view>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

bool begins_with_root_or_drive(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

ListingKind archive_kind_from_path(const fs::path& path) {
  const auto name = lower_name(path);
  if (!name) return ListingKind::Unknown;
  if (ends_with(*name, ".zip")) return ListingKind::Zip;
  if (ends_with(*name, ".7z")) return ListingKind::SevenZip;
  if (ends_with(*name, ".tar.gz") || ends_with(*name, ".tgz")) return ListingKind::TarGz;
  if (ends_with(*name, ".tar")) return ListingKind::Tar;
  return ListingKind::Unknown;
}

Family archive_format_from_path(const fs::path& path) {
  switch (archive_kind_from_path(path)) {
    case ListingKind::Zip: return Family::Zip;
    case ListingKind::SevenZip: return Family::SevenZip;
    case ListingKind::TarGz:
    case ListingKind::Tar: return Family::Tar;
    case ListingKind::Unknown: break;
  }
  return Family::Unknown;
}

std::string_view listing_label(ListingKind kind) {
  switch (kind) {
    case ListingKind::Zip: return "ZIP";
    case ListingKind::SevenZip: return "7-Zip";
    case ListingKind::TarGz: return "Tar.gz";
    case ListingKind::Tar: return "Tar";
    case ListingKind::Unknown: break;
  }
  return "-";
}

fs::path default_destination(const fs::path& archive) {
  fs::path parent = archive.parent_path();
  if (parent.empty()) parent = ".";
  std::string stem = archive.stem().string();
  if (stem.empty() || !is_valid_utf8(stem)) return parent / "extracted";
  if (stem.ends_with(".tar")) stem.resize(stem.size() - 4);
  if (stem.empty()) return parent / "extracted";
  return parent / stem;
}

std::optional<std::string> safe_entry_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos || begins_with_root_or_drive(name)) return std::nullopt;
  std::vector<std::string_view> parts;
  if (!resolve_components(name, parts)) return std::nullopt;
  return joined(parts);
}

std::optional<std::string> tar_entry_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  for (;;) {
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
      name.remove_prefix(2);
    } else if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
      name.remove_prefix(1);
    } else if (name == "." || name.starts_with("./") || name.starts_with(".\\")) {
      name.remove_prefix(1);
    } else {
      break;
    }
  }
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.substr(start, end - start) == "..") return std::nullopt;
    start = end + 1;
  }
  return safe_entry_path(name);
}

std::optional<std::string> link_target_inside(std::string_view link_path, std::string_view target) {
  if (target.empty() || target.find('\0') != std::string_view::npos || begins_with_root_or_drive(target)) {
    return std::nullopt;
  }
  std::vector<std::string_view> parts;
  if (!resolve_components(link_path, parts)) return std::nullopt;
  if (!parts.empty()) parts.pop_back();
  if (!resolve_components(target, parts)) return std::nullopt;
  return joined(parts);
}

std::string decode_zip_name(std::string_view bytes, bool utf8_flag) {
  if (utf8_flag || is_valid_utf8(bytes)) return to_utf8_lossy(bytes);
  iconv_t cd = ::iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return to_utf8_lossy(bytes);
  std::string in(bytes);
  std::string out(in.size() * 3 + 4, '\0');
  char* src = in.data();
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t done = ::iconv(cd, &src, &src_left, &dst, &dst_left);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return to_utf8_lossy(bytes);
  out.resize(out.size() - dst_left);
  return out;
}

std::string password_wording(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"passphrase", "password"},
                                 {"Passphrase", "Password"}}) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

}  // namespace quorex::services::archive
