/*
 * Walks a folder tree depth first, yielding one entry per call while applying the hidden rule, the
 * keep callback and the .ignore and git ignore rules. The first next() runs start(), which finds
 * the enclosing work tree and loads rules from above the root; enter() then reads a folder whole
 * and pushes a frame with its ignore files, which leave when the frame is popped. Entering a
 * yielded folder waits until the following next(), so status() can still use the frame it came
 * from. next() hands out a pointer to one reused entry, which the following call overwrites.
 */
#include "services/search/walker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "core/file_bytes.h"
#include "services/search/gitignore.h"

namespace quorex::search {

namespace {

using platform::FileKind;

// Ignore files larger than this are read up to it.
constexpr std::size_t kIgnoreFileLimit = std::size_t{8} << 20;

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool exists_no_follow(const std::string& path) { return bool(platform::file_status(path, platform::Follow::no)); }

std::optional<std::string> read_text(const std::string& path) {
  auto bytes = read_file_bytes(path, kIgnoreFileLimit);
  if (!bytes) {
    if (bytes.error() == make_error_code(FileReadError::TooLarge, kIgnoreFileLimit)) {
      // Too large to take whole: its first part still counts.
      int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return std::nullopt;
      std::string text(kIgnoreFileLimit, '\0');
      ssize_t n = ::read(fd, text.data(), text.size());
      ::close(fd);
      if (n <= 0) return std::nullopt;
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace

// Deeper folders are closed once read, so a deep tree never runs out of descriptors.
constexpr std::size_t kOpenFolderLimit = 128;

struct Walker::State {
  // Holds an offset into the frame's names string, not a pointer, since that string grows and may
  // move while the folder is read. One string holds the names of the whole folder.
  struct Item {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::optional<FileKind> kind;
  };
  struct Frame {
    std::unique_ptr<platform::Directory> folder;  // open while its entries are yielded
    std::string path;
    std::string names;
    std::vector<Item> items;
    std::size_t next = 0;
    std::size_t depth = 0;
    // Size of ignores before this folder added its files; popping the frame cuts the list back to
    // it.
    std::size_t ignores_before = 0;
    // Index into trees, or -1 outside a work tree. An index stays right while trees grows, and no
    // tree is removed.
    int tree = -1;
  };
  struct Active {
    std::shared_ptr<const IgnoreFile> file;
    std::size_t base_length = 0;  // 0 for "/"
    bool git = false;
    int tree = -1;
  };
  struct Tree {
    std::string top;
    std::shared_ptr<const IgnoreFile> exclude;
    std::shared_ptr<const IgnoreFile> global;
  };

  std::string root;
  WalkOptions options;
  std::vector<Frame> frames;
  std::vector<Active> ignores;
  std::vector<Tree> trees;
  // Loaded excludes by path, null results included, so several work trees that share one file read
  // it once.
  std::map<std::string, std::shared_ptr<const IgnoreFile>> global_files;
  WalkEntry current;
  bool started = false;
  bool pending_enter = false;
  int pending_tree = -1;
  std::size_t errors = 0;

  // A folder's length without its separator: a path below "/a" is cut at 2 + 1, one below "/" at 0
  // + 1.
  static std::size_t base_length(const std::string& folder) { return folder == "/" ? 0 : folder.size(); }

  static std::shared_ptr<const IgnoreFile> load(const std::string& path) {
    auto text = read_text(path);
    if (!text) return nullptr;
    auto file = std::make_shared<IgnoreFile>(IgnoreFile::parse(*text));
    if (file->empty()) return nullptr;
    return file;
  }

  void push_ignore(const std::string& folder, std::string_view file_name, bool git, int tree) {
    if (auto file = load(join(folder, file_name))) ignores.push_back(Active{std::move(file), base_length(folder), git, tree});
  }

  std::shared_ptr<const IgnoreFile> global_excludes(const std::string& top) {
    std::optional<std::string> setting;
    const std::string home = env_text("HOME");
    const std::string xdg = env_text("XDG_CONFIG_HOME");
    std::vector<std::string> configs;
    if (std::getenv("GIT_CONFIG_NOSYSTEM") == nullptr) configs.push_back("/etc/gitconfig");
    if (!xdg.empty()) {
      configs.push_back(xdg + "/git/config");
    } else if (!home.empty()) {
      configs.push_back(home + "/.config/git/config");
    }
    if (!home.empty()) configs.push_back(home + "/.gitconfig");
    configs.push_back(top + "/.git/config");
    // Later files overrule earlier ones, from the system configuration to the work tree's own, as
    // the last value found stays in setting.
    for (const std::string& config : configs) {
      if (auto text = read_text(config)) {
        if (auto value = core_excludes_file_setting(*text)) setting = std::move(value);
      }
    }
    std::string path;
    if (setting && !setting->empty()) {
      path = *setting;
      if (path.starts_with("~/") && !home.empty()) path = home + path.substr(1);
    } else if (!xdg.empty()) {
      path = xdg + "/git/ignore";
    } else if (!home.empty()) {
      path = home + "/.config/git/ignore";
    } else {
      return nullptr;
    }
    auto found = global_files.find(path);
    if (found != global_files.end()) return found->second;
    auto file = load(path);
    global_files.emplace(path, file);
    return file;
  }

  int open_tree(const std::string& top) {
    Tree tree;
    tree.top = top;
    tree.exclude = load(top + "/.git/info/exclude");
    tree.global = global_excludes(top);
    trees.push_back(std::move(tree));
    return static_cast<int>(trees.size() - 1);
  }

  void start() {
    started = true;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::string> parents;
    // Collects the folders above the root, nearest first: "/a/b/c" gives "/a/b", "/a", "/".
    for (std::string folder = root; folder != "/";) {
      folder = parent_of(folder);
      parents.push_back(folder);
    }
    int tree = -1;
    std::size_t top_index = parents.size();  // index into `parents` of the work tree's top
    if (options.git_ignore) {
      // The test asks for existence and not for a kind, so a .git file marks the top of a work
      // tree as a .git folder does.
      if (exists_no_follow(join(root, ".git"))) {
        tree = open_tree(root);
      } else {
        for (std::size_t i = 0; i < parents.size(); ++i) {
          if (exists_no_follow(join(parents[i], ".git"))) {
            tree = open_tree(parents[i]);
            top_index = i;
            break;
          }
        }
      }
    }
    if (options.parent_ignores) {
      // Runs from the outermost folder inward, because ignored() reads the list from its end and
      // the nearest file must come first there.
      for (std::size_t i = parents.size(); i-- > 0;) {
        if (options.dot_ignore) push_ignore(parents[i], ".ignore", false, -1);
        // Git rules start at the top of the work tree, not above it: for the root "/a/b/c" with
        // the top "/a" at index 1, "/a" and "/a/b" are read and "/" is not. When the root is
        // itself the top, none are read here and enter() loads its file.
        if (tree >= 0 && i <= top_index && top_index < parents.size()) push_ignore(parents[i], ".gitignore", true, tree);
      }
    }
    if (options.yield_root) {
      current.path = root;
      current.name_offset = root == "/" ? 1 : root.rfind('/') + 1;
      current.depth = 0;
      auto status = platform::file_status(root, platform::Follow::no);
      current.kind = status ? status->kind : FileKind::other;
    }
    enter(root, 0, tree);
  }

  void enter(const std::string& path, std::size_t depth, int tree) {
    auto opened = platform::Directory::open(path);
    if (!opened) {
      // A folder that cannot be opened is counted and yields nothing below it; the walk goes on
      // with its siblings.
      ++errors;
      return;
    }
    Frame frame;
    frame.folder = std::make_unique<platform::Directory>(std::move(*opened));
    frame.path = path;
    const bool keep_open = frames.size() < kOpenFolderLimit;
    frame.depth = depth;
    bool has_git = false, has_gitignore = false, has_ignore = false;
    while (true) {
      auto item = frame.folder->next();
      if (!item) {
        ++errors;
        break;
      }
      if (!*item) break;
      std::string_view name = (*item)->view();
      // Noted while the folder is read, before entries are filtered, so skip_hidden does not stop
      // the ignore files from taking effect.
      has_git = has_git || name == ".git";
      has_gitignore = has_gitignore || name == ".gitignore";
      has_ignore = has_ignore || name == ".ignore";
      frame.items.push_back(Item{static_cast<std::uint32_t>(frame.names.size()),
                                 static_cast<std::uint32_t>(name.size()), (*item)->kind});
      frame.names += name;
    }
    // A .git in the folder begins a tree of its own, and the outer tree's git rules stop applying
    // below it. The comparison of tops keeps the tree found by start() from being opened twice.
    if (options.git_ignore && has_git && (tree < 0 || trees[static_cast<std::size_t>(tree)].top != path)) {
      tree = open_tree(path);
    }
    if (!keep_open) frame.folder.reset();
    frame.tree = tree;
    frame.ignores_before = ignores.size();
    if (options.dot_ignore && has_ignore) push_ignore(path, ".ignore", false, -1);
    if (tree >= 0 && has_gitignore) push_ignore(path, ".gitignore", true, tree);
    frames.push_back(std::move(frame));
  }

  std::string_view relative(std::string_view path, std::size_t base) const { return path.substr(base + 1); }

  // Answers with the first verdict found: .ignore files from the deepest up, then the tree's
  // .gitignore files from the deepest up, then its exclude file, then the global one. A verdict
  // other than Ignore ends the search too, so a deeper exception beats an outer ignore.
  bool ignored(int tree, std::string_view path, std::string_view name, bool is_dir) const {
    for (std::size_t i = ignores.size(); i-- > 0;) {
      const Active& a = ignores[i];
      if (a.git) continue;
      IgnoreVerdict v = a.file->match(relative(path, a.base_length), name, is_dir);
      if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
    }
    if (tree < 0) return false;
    for (std::size_t i = ignores.size(); i-- > 0;) {
      const Active& a = ignores[i];
      if (!a.git || a.tree != tree) continue;
      IgnoreVerdict v = a.file->match(relative(path, a.base_length), name, is_dir);
      if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
    }
    const Tree& t = trees[static_cast<std::size_t>(tree)];
    const std::string_view rel = relative(path, base_length(t.top));
    for (const auto* file : {t.exclude.get(), t.global.get()}) {
      if (file == nullptr) continue;
      IgnoreVerdict v = file->match(rel, name, is_dir);
      if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
    }
    return false;
  }

  const WalkEntry* next() {
    if (!started) {
      start();
      if (options.yield_root) return &current;
    }
    if (pending_enter) {
      // Has to precede the loop, since enter() may move the frames and would leave a reference to
      // one dangling.
      pending_enter = false;
      enter(current.path, current.depth, pending_tree);
    }
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.items.size()) {
        ignores.resize(frame.ignores_before);
        frames.pop_back();
        continue;
      }
      const Item& item = frame.items[frame.next++];
      std::string_view name(frame.names.data() + item.offset, item.length);
      if (options.skip_hidden && name.front() == '.') continue;
      current.path.assign(frame.path);
      if (frame.path != "/") current.path += '/';
      current.name_offset = current.path.size();
      current.path += name;
      current.depth = frame.depth + 1;
      if (item.kind) {
        current.kind = *item.kind;
      } else {
        auto status = platform::file_status(current.path, platform::Follow::no);
        current.kind = status ? status->kind : FileKind::other;
      }
      const bool is_dir = current.kind == FileKind::directory;
      // A refused folder leaves pending_enter unset, so nothing below it is visited.
      if (options.keep && !options.keep(current.path, is_dir)) continue;
      if (ignored(frame.tree, current.path, name, is_dir)) continue;
      // A link has its own kind and is not a directory here, so links below the root are not
      // followed.
      if (is_dir && (!options.max_depth || current.depth < *options.max_depth)) {
        pending_enter = true;
        pending_tree = frame.tree;
      }
      return &current;
    }
    return nullptr;
  }
};

Walker::Walker(std::string root, WalkOptions options) : state_(std::make_unique<State>()) {
  state_->root = std::move(root);
  state_->options = std::move(options);
}

Walker::~Walker() = default;

const WalkEntry* Walker::next() { return state_->next(); }

std::size_t Walker::errors() const { return state_->errors; }

Result<platform::FileStatus, int> Walker::status(platform::Follow follow) const {
  // The yielded root has depth 0 and was not read from a folder frame, so no status is given for
  // it.
  if (state_->frames.empty() || state_->current.depth == 0) return fail(ENOENT);
  const auto& frame = state_->frames.back();
  // Beyond kOpenFolderLimit frames the folder is closed already, so the full path is used in place
  // of the open folder and the bare name.
  if (!frame.folder) return platform::file_status(state_->current.path, follow);
  return frame.folder->status_of(state_->current.path.c_str() + state_->current.name_offset, follow);
}

}  // namespace quorex::search
