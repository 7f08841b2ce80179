#include "commands/audio_commands.h"

#include "services/files/file_stat.h"

namespace quorex::commands {

namespace {

bool same_identity(const files::FileStatResult& a, const files::FileStatResult& b) {
  return a.size == b.size && a.modified == b.modified;
}

}  // namespace

Status write_audio_tags_cmd(media::WriteAudioTagsInput input) { return media::write_audio_tags(input); }

Result<std::optional<media::EmbeddedAudioCover>> get_embedded_audio_cover_cmd(std::string path,
                                                                              std::optional<bool>) {
  const auto before = QX_TRY(files::regular_file_identity(path));
  const auto again = QX_TRY(files::regular_file_identity(path));
  if (!same_identity(before, again)) return fail("Metadata request content identity changed");
  auto cover = QX_TRY(media::read_embedded_audio_cover(path));
  const auto after = QX_TRY(files::regular_file_identity(path));
  if (!same_identity(before, after)) return fail("Metadata request content identity changed");
  return cover;
}

}  // namespace quorex::commands
