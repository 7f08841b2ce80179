/*
 * Maps a file's extension to the code that reads the file, and runs that reader. The lower-cased
 * extension is first looked up in a fixed set of code extensions, whose files get their lines
 * counted here; otherwise the registry's extractors are asked in order and the first that lists it
 * wins. Classification and extraction both follow this order, but extraction also looks into Ogg
 * files before it chooses. The set is built on first use and only read afterwards.
 */
#include "services/metadata/metadata_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "core/io_error.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "services/media/media_streams.h"
#include "services/metadata/audio_metadata.h"
#include "services/metadata/exiftool_metadata.h"
#include "services/metadata/file_system_metadata.h"
#include "services/metadata/image_metadata.h"
#include "services/metadata/video_metadata.h"

namespace quorex::metadata {

namespace {

// The limit is inclusive: a file of exactly 10,485,760 bytes is counted, one byte more gives an
// empty map.
constexpr std::uint64_t kCodeLineLimitBytes = 10 * 1024 * 1024;

// One extension per line, CRLF line ends.
constexpr std::string_view kCodeFileExtensionLines =
    "ada\r\nadb\r\nadoc\r\nads\r\nansible\r\napplescript\r\nasc\r\nasciidoc\r\nash\r\nasm\r\nastro\r\n"
    "avsc\r\nawk\r\nbabelrc\r\nbash\r\nbat\r\nbazel\r\nblade.php\r\nbrowserslistrc\r\nbson\r\nbzl\r\nc\r\n"
    "c++\r\ncabal\r\ncapnp\r\ncarbon\r\ncbl\r\ncbor\r\ncc\r\ncfg\r\ncg\r\ncjs\r\ncl\r\nclj\r\ncljc\r\n"
    "cljs\r\ncmake\r\ncmd\r\ncob\r\ncoffee\r\ncomp\r\nconf\r\nconfig\r\ncontainerfile\r\ncpp\r\ncpy\r\n"
    "cql\r\ncr\r\ncreole\r\ncs\r\ncsh\r\ncss\r\ncts\r\ncu\r\ncuh\r\ncxx\r\nd\r\ndart\r\ndash\r\ndhall\r\n"
    "dockerfile\r\ndockerignore\r\ndtd\r\neditorconfig\r\nedn\r\neex\r\nejs\r\nelm\r\nenv\r\nenvrc\r\n"
    "erb\r\nerl\r\neslintrc\r\neta\r\nex\r\nexs\r\nf\r\nf03\r\nf77\r\nf90\r\nf95\r\nfbs\r\nfish\r\nfnl\r\n"
    "for\r\nfrag\r\nfs\r\nfsi\r\nfsx\r\nfx\r\ngemfile\r\ngemspec\r\ngeojson\r\ngeom\r\ngitattributes\r\n"
    "gitconfig\r\ngitignore\r\ngitmodules\r\nglsl\r\ngo\r\ngql\r\ngradle\r\ngraphql\r\ngroovy\r\ngvy\r\n"
    "h\r\nh++\r\nhaml\r\nhandlebars\r\nhbs\r\nhcl\r\nheex\r\nhh\r\nhlsl\r\nhpp\r\nhrl\r\nhs\r\nhtaccess\r\n"
    "htm\r\nhtml\r\nhtpasswd\r\nhx\r\nhxml\r\nhxx\r\nini\r\nion\r\nj2\r\njade\r\njava\r\njinja\r\njinja2\r\n"
    "jl\r\njs\r\njson\r\njson5\r\njsonc\r\njsonl\r\njsonld\r\njsonnet\r\njsx\r\nksh\r\nkt\r\nkts\r\nleex\r\n"
    "less\r\nlhs\r\nlibsonnet\r\nliquid\r\nlisp\r\nlitcoffee\r\nlock\r\nlsp\r\nlua\r\nm\r\nmake\r\nmarko\r\n"
    "mediawiki\r\nmetal\r\nmjs\r\nmk\r\nml\r\nmli\r\nmm\r\nmove\r\nmsgpack\r\nmts\r\nmustache\r\nmysql\r\n"
    "n3\r\nnasm\r\nndjson\r\nnim\r\nnix\r\nnjk\r\nnlogo\r\nnlogo3d\r\nnlogox\r\nnlogox3d\r\nnls\r\nnomad\r\n"
    "npmrc\r\nnu\r\nnunjucks\r\nnvmrc\r\nodin\r\nosascript\r\nowl\r\npas\r\npcss\r\npgsql\r\nphp\r\nphp3\r\n"
    "php4\r\nphp5\r\nphp7\r\nphps\r\nphtml\r\npkl\r\npl\r\nplist\r\nplsql\r\npm\r\npod\r\npodspec\r\n"
    "postcss\r\npp\r\nprettierrc\r\npro\r\nprolog\r\nproperties\r\nproto\r\nps1\r\npsd1\r\npsm1\r\npug\r\n"
    "purs\r\npxd\r\npxi\r\npy\r\npython-version\r\npyw\r\npyx\r\nr\r\nrake\r\nrb\r\nrbw\r\nrdf\r\nre\r\n"
    "rei\r\nres\r\nresi\r\nrkt\r\nrmd\r\nrs\r\nruby-version\r\ns\r\nsass\r\nsbt\r\nsc\r\nscala\r\nscm\r\n"
    "scpt\r\nscss\r\nsed\r\nsh\r\nslim\r\nsol\r\nsql\r\nss\r\nstar\r\nstyl\r\nstylelintrc\r\nsv\r\n"
    "svelte\r\nsvh\r\nswift\r\nt\r\ntcl\r\ntcsh\r\ntesc\r\ntese\r\ntextile\r\ntf\r\ntfvars\r\nthrift\r\n"
    "tk\r\ntmpl\r\ntoml\r\ntool-versions\r\ntopojson\r\ntpl\r\nts\r\ntsx\r\nttl\r\ntwig\r\nv\r\nvagrant\r\n"
    "vb\r\nvbe\r\nvbs\r\nvert\r\nvhdl\r\nvue\r\nvy\r\nwasm\r\nwast\r\nwat\r\nwgsl\r\nwiki\r\nwsf\r\n"
    "xhtml\r\nxml\r\nxsd\r\nxsl\r\nxslt\r\nyaml\r\nyarnrc\r\nyml\r\nzig\r\nzsh\r\n";

// The static initialiser runs once, even when several threads arrive together. The set is never
// freed, so it outlives any late caller during shutdown, and its entries are views into the
// literal above, which lasts as long as the program.
const std::unordered_set<std::string_view>& code_file_extensions() {
  static const auto* set = [] {
    auto* built = new std::unordered_set<std::string_view>();
    std::string_view rest = kCodeFileExtensionLines;
    while (!rest.empty()) {
      // From "ada\r\nadb\r\n" the first pass cuts "ada\r" and leaves "adb\r\n" for the next.
      const auto end = rest.find('\n');
      auto line = rest.substr(0, end);
      // Without a line feed the cut above took all the remaining text, so the rest is emptied to
      // end the loop.
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      // An entry that kept its carriage return would match no extension.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) built->insert(line);
    }
    return built;
  }();
  return *set;
}

// Compares exactly, so the extension must already be lower-case and without its dot, as
// metadata_extension returns it.
bool claims(const MetadataExtractor& extractor, std::string_view extension) {
  const auto list = extractor.extensions();
  return std::find(list.begin(), list.end(), extension) != list.end();
}

// The registry keeps ownership of the result, which must not be used after the registry is gone.
const MetadataExtractor* claimant(const MetadataExtractorRegistry& registry, std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const auto& extractor : registry.extractors) {
    if (claims(*extractor, extension)) return extractor.get();
  }
  return nullptr;
}

// An Ogg file that holds audio alone is read for its tags, not probed as a video.
const MetadataExtractor* extractor_for(const MetadataExtractorRegistry& registry, const std::filesystem::path& path,
                                       std::string_view extension) {
  // Any other stream kind, or no answer at all, falls through to the ordinary order below.
  if (extension == "ogg") {
    const auto kind = media::media_stream_kind(path);
    if (kind && *kind == media::MediaStreamKind::audio) {
      for (const auto& extractor : registry.extractors) {
        // The kind is tested as well as the extension, since an extractor of another kind that
        // lists "ogg" may stand earlier in the registry.
        if (extractor->kind() == MetadataKind::audio && claims(*extractor, extension)) return extractor.get();
      }
    }
  }
  return claimant(registry, extension);
}

// Closes its descriptor on every way out of the function that opened the file. A negative value
// from a failed open is kept and not closed. Copying is deleted because two owners would close the
// same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// The order of these calls is the precedence for an extension that several extractors list: moving
// one changes which reader such files get.
std::shared_ptr<const MetadataExtractorRegistry> build_metadata_extractors(
    std::optional<std::filesystem::path> ffprobe, std::optional<std::filesystem::path> exiftool) {
  auto registry = std::make_shared<MetadataExtractorRegistry>();
  registry->extractors.push_back(make_video_extractor(std::move(ffprobe)));
  registry->extractors.push_back(make_exiftool_extractor(std::move(exiftool)));
  registry->extractors.push_back(make_image_extractor());
  registry->extractors.push_back(make_audio_extractor());
  registry->extractors.push_back(make_file_system_extractor());
  return registry;
}

// "Photo.JPG" gives "jpg", "a.tar.gz" gives "gz" and "name." gives an empty text. The file itself
// is not touched.
std::string metadata_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  // A POSIX file name may hold any bytes. The whole name is checked, so a bad byte before the dot
  // loses the extension too.
  if (!is_valid_utf8(name)) return {};
  return to_lower_full(std::string_view(name).substr(dot + 1));
}

bool is_code_file_extension(std::string_view extension) { return code_file_extensions().contains(extension); }

MetadataKind classify_metadata_kind(const MetadataExtractorRegistry& registry, const std::filesystem::path& path) {
  const auto extension = metadata_extension(path);
  // The code set comes before the extractors here and in run_metadata_extractor; the two must
  // agree, or the kind would not describe the reader that runs.
  if (is_code_file_extension(extension)) return MetadataKind::code;
  if (const auto* extractor = claimant(registry, extension)) return extractor->kind();
  return MetadataKind::none;
}

Result<ExtractionOutcome> run_metadata_extractor(const MetadataExtractorRegistry& registry,
                                                 const std::filesystem::path& path) {
  const auto extension = metadata_extension(path);
  if (is_code_file_extension(extension)) {
    auto fields = QX_TRY(count_code_lines(path));
    return ExtractionOutcome{TimedMetadata{std::move(fields), false}};
  }
  const auto* extractor = extractor_for(registry, path, extension);
  // A success with its own alternative, so the caller can tell an unclaimed file from a failed
  // extraction.
  if (extractor == nullptr) return ExtractionOutcome{NoExtractor{}};
  auto timed = QX_TRY(extractor->extract_with_timeout(path));
  return ExtractionOutcome{std::move(timed)};
}

// Counts line feeds block by block and adds one for a last line without its own: "a\nb" and
// "a\nb\n" both give 2, an empty file gives 0.
Result<MetadataMap> count_code_lines(const std::filesystem::path& path) {
  if (!is_code_file_extension(metadata_extension(path))) return MetadataMap{};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return fail("Failed to read file metadata: " + io_error_text(errno));
  }
  if (static_cast<std::uint64_t>(info.st_size) > kCodeLineLimitBytes) return MetadataMap{};
  // Non-blocking, so a FIFO named like a source file cannot hold the thread.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return MetadataMap{};
  struct stat opened {};
  // The path may name something else since the stat above, so the type is taken from the open
  // descriptor. A directory, FIFO or device ends here before a read.
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return MetadataMap{};
  std::array<char, 8192> buffer{};
  std::uint64_t lines = 0;
  std::uint64_t total = 0;
  // Starting as a line feed keeps a file without bytes at 0 lines.
  char last = '\n';
  for (;;) {
    const auto got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that interrupts the read only repeats it. After any other error the partial count
      // is dropped, as it would be too low.
      if (errno == EINTR) continue;
      return MetadataMap{};
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // A file that grew past the limit while being read is treated as too large.
    if (total > kCodeLineLimitBytes) return MetadataMap{};
    lines += static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + got, '\n'));
    // The end of the file was handled above, so at least one byte was read and the index cannot
    // wrap.
    last = buffer[static_cast<std::size_t>(got) - 1];
  }
  if (last != '\n') ++lines;
  return MetadataMap{{"LineCount", std::to_string(lines)}};
}

}  // namespace quorex::metadata
