#pragma once

// The summary of a folder's package.json: name, version, description, script names and how
// many dependencies it declares.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::repository {

struct PackageInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> description;
  std::vector<std::string> scripts;  // the keys of "scripts", in byte order
  std::uint64_t dependencies_count = 0;
  std::uint64_t dev_dependencies_count = 0;

  friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

template <std::same_as<PackageInfo> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PackageInfo", json::optional("name", &T::name), json::optional("version", &T::version),
                         json::optional("description", &T::description), json::required("scripts", &T::scripts),
                         json::required("dependencies_count", &T::dependencies_count),
                         json::required("dev_dependencies_count", &T::dev_dependencies_count));
}

// The largest package.json read.
inline constexpr std::size_t kPackageJsonReadLimit = std::size_t{16} << 20;

// None when the folder has no package.json (a relative path or one with a NUL has none);
// "Failed to read package.json: <cause>" when it cannot be read as UTF-8 text, and
// "Failed to parse package.json: <message at line L column C>" when it is not one JSON object.
Result<std::optional<PackageInfo>> get_package_info(const std::string& folder);

}  // namespace quorex::repository
