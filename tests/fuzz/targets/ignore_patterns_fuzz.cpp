// Ignore files in git's syntax: the input up to its first zero byte is the file, the rest the
// paths matched against it (one a line); wildmatch takes the first line as pattern, the second
// as text; the git config reader takes the whole input.

#include <cstdint>
#include <string_view>

#include "services/search/gitignore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorex::search;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const auto file_text = input.substr(0, split);
  auto paths = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const auto file = IgnoreFile::parse(file_text);
  for (int i = 0; i < 64 && !paths.empty(); ++i) {
    const auto end = paths.find('\n');
    const auto relative = paths.substr(0, end);
    const auto slash = relative.rfind('/');
    const auto name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    (void)file.match(relative, name, i % 2 == 1);
    paths = end == std::string_view::npos ? std::string_view() : paths.substr(end + 1);
  }
  const auto line = input.find('\n');
  if (line != std::string_view::npos) (void)wildmatch(input.substr(0, line), input.substr(line + 1));
  (void)core_excludes_file_setting(input);
  return 0;
}
