// The texts read from a repository's .git folder and from git itself: HEAD, the config's origin
// URL (and its credentials taken out), and a porcelain v2 status listing.

#include <cstdint>
#include <string_view>

#include "services/repository/git_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::repository;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto branch = branch_from_head(text);
  // "detached@" and at most seven characters of at most four bytes, or the named branch.
  if (!text.starts_with("ref: refs/heads/") && branch.size() > 9 + 7 * 4) __builtin_trap();
  if (auto url = origin_url_from_config(text)) (void)without_credentials(*url);
  (void)without_credentials(text);
  (void)count_porcelain_v2(text);
  return 0;
}
