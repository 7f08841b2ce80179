/*
 * Runs file searches through search_files_cmd and checks what comes back, including limits, ignore
 * rules, refusals and cancelling. A test writes files below a temporary root, sends a JSON query
 * made of defaults plus a few fields, and compares the reply flattened to one line such as "a.txt
 * total=1". Cancelling goes by generation: search_cancel_cmd names the number that a running
 * search was started with. The MemberSearch tests also register folders and write ratings and tags
 * straight into their metadata database, so that a filter on those values has something to match.
 */
#include "commands/search_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/sqlite/database.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured/domain_commit.h"
#include "json/json.h"
#include "services/search/search_cancel.h"
#include "services/search/search_runner.h"
#include "support/fifo.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

// Creates missing parent folders first, because an ofstream does not make them. Binary mode keeps
// the bytes exactly as given, and an existing file is overwritten.
void write(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Takes whole seconds, while the query's date fields are in milliseconds. The ASSERT returns from
// this helper only; the calling test goes on with the failure recorded.
void set_mtime(const fs::path& path, std::int64_t seconds) {
  struct utimbuf times {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class SearchCommands : public testing::FolderStoreApp {
 protected:
  void SetUp() override {
    FolderStoreApp::SetUp();
    // A fresh cancel state for each test keeps the generation numbers of one test from meeting
    // those of another.
    app.app().manage(std::make_shared<services::SearchCancelState>());
    // search() strips the root by plain text comparison, so symlinks are resolved here; a root
    // spelled in another way would leave absolute paths in the results.
    root = fs::canonical(tmp.path());
  }

  // The query with the defaults the interface sends, `fields` added or replacing them.
  static std::string query(const std::string& scope, const std::string& fields) {
    // A key given in fields appears a second time, later in the object, and the tests count on the
    // later value winning: "text":"" gives way to "text":".txt".
    return R"({"text":"","target":"filename","mode":"simple","caseSensitive":false,"scope":)" + scope +
           R"(,"includeHidden":false,"includeSystem":false,"respectGitignore":true,"maxResults":0)" +
           (fields.empty() ? "" : "," + fields) + "}";
  }
  // The path goes into the JSON unescaped, which works as long as it holds no quotes or
  // backslashes.
  std::string path_scope(bool recursive = true) const {
    return R"({"kind":"path","path":")" + root.string() + R"(","recursive":)" + (recursive ? "true" : "false") + "}";
  }

  // The reply's hits as paths below the root (with ":line:text" for content hits), or the error.
  std::string search(const std::string& fields, const std::string& scope = "", std::uint64_t generation = 1) {
    // An empty scope stands for the whole temporary root, searched recursively.
    const std::string body = R"({"generation":)" + std::to_string(generation) + R"(,"query":)" +
                             query(scope.empty() ? path_scope() : scope, fields) + "}";
    auto reply = app.call_json("search_files_cmd", body);
    // An error reply is plain text and not JSON, so it has to be returned before the parse.
    if (reply.kind == shell::Reply::Kind::Error) return "error: " + reply.text;
    auto value = json::parse(reply.text);
    std::string out;
    for (const auto& hit : (*value)["files"]) {
      std::string path = hit["entry"]["path"].get<std::string>();
      // The slash in the prefix keeps a sibling that merely starts with the same letters from
      // being cut. With root /tmp/q, the hit /tmp/q/sub/e.txt becomes sub/e.txt.
      if (path.starts_with(root.string() + "/")) path = path.substr(root.string().size() + 1);
      out += path;
      if (hit.contains("preview")) {
        out += ":" + std::to_string(hit["preview"]["line"].get<std::uint64_t>()) + ":" +
               hit["preview"]["text"].get<std::string>();
      }
      out += " ";
    }
    // Each hit has left a space behind it, so the total follows directly, and a search without
    // hits gives just "total=0".
    out += "total=" + std::to_string((*value)["totalMatches"].get<std::uint64_t>());
    out += (*value)["truncated"].get<bool>() ? " truncated" : "";
    return out;
  }

  testing::TempDir tmp;
  fs::path root;
};

TEST_F(SearchCommands, NameSearchLimitsDatesScopesAndHiddenFolders) {
  // Upper and lower case are mixed to show the order of hits: whole paths compared without regard
  // to case. By byte value, Tool.app would come before b.txt.
  for (const char* name : {"b.txt", "A.txt", "c.txt", "d.md", "sub/e.txt", ".hidden/f.txt", "Tool.app/inner.txt"}) {
    write(root / name);
  }
  EXPECT_EQ(search(R"("text":".txt")"), "A.txt b.txt c.txt sub/e.txt Tool.app/inner.txt total=5");
  // Five files match, but which two fill the limit is left open, so only the ending is compared.
  // The total counts the hits returned, 2, and not the five that exist.
  const std::string limited = search(R"("text":".txt","maxResults":2)");
  EXPECT_TRUE(limited.ends_with("total=2 truncated")) << limited;
  EXPECT_EQ(search(R"("text":".txt","includeHidden":true)"),
            ".hidden/f.txt A.txt b.txt c.txt sub/e.txt Tool.app/inner.txt total=6");
  // Without recursion Tool.app is itself a hit by its name, while inner.txt and sub/e.txt are not
  // reached. The names sub and d.md hold no "t".
  EXPECT_EQ(search(R"("text":"t")", path_scope(false)), "A.txt b.txt c.txt Tool.app total=4");
  // Blank text still searches when a filter is present. Tool.app does not count as a folder here
  // and .hidden is left out, which leaves sub.
  EXPECT_EQ(search(R"("text":"  ","filterGroup":{"logic":"and","children":[{"type":"condition","id":"1",)"
                   R"("property":"type","operator":"is","value":"Folder"}]})"),
            "sub total=1");

  set_mtime(root / "b.txt", 1'000'000);
  set_mtime(root / "c.txt", 2'000'000);
  // An mtime of 1,000,000 s is 1,000,000,000 ms, exactly the lower bound, and c.txt lies exactly
  // on the upper one, so both ends are inclusive. The next query moves each bound inward by 1 ms
  // and loses both files.
  EXPECT_EQ(search(R"("text":".txt","dateFromMs":1000000000,"dateToMs":2000000000)"), "b.txt c.txt total=2");
  EXPECT_EQ(search(R"("text":".txt","dateFromMs":1000000001,"dateToMs":1999999999)"), "total=0");
}

TEST_F(SearchCommands, AppFolderIsAFileThatContentSearchPassesOver) {
  write(root / "Tool.app/notes.txt", "needle");
  // The request is built by hand because search() drops the is_file and is_dir flags that are
  // checked here.
  auto reply = app.call_json("search_files_cmd", R"({"generation":1,"query":)" + query(path_scope(), R"("text":"Tool")") + "}");
  auto value = json::parse(reply.text);
  const auto& entry = (*value)["files"][0]["entry"];
  EXPECT_TRUE(entry["is_file"].get<bool>());
  EXPECT_FALSE(entry["is_dir"].get<bool>());
  EXPECT_EQ(search(R"("text":"needle","target":"content")"), "Tool.app/notes.txt:1:needle total=1");
}

TEST_F(SearchCommands, ContentSearchSkipsIgnoredPathsFoldersAndPipes) {
  fs::create_directories(root / ".git");
  write(root / ".gitignore", "build/\n*.log\n");
  write(root / "src/main.c", "int x;\nneedle here\n");
  write(root / "build/out.c", "needle\n");
  write(root / "run.log", "needle\n");
  // The folder and the pipe carry the search word in their names only, so either one showing up
  // would mean that names were matched in a content search.
  fs::create_directories(root / "needle_dir");
  // Opening a FIFO for reading normally blocks until a writer comes, so the search must not handle
  // the pipe like a regular file.
  testing::Fifo fifo(root / "needle.pipe");
  auto started = std::chrono::steady_clock::now();
  // Preview lines count from 1: the word is on the second line of main.c. The files in build/ and
  // run.log hold it too but are ignored.
  EXPECT_EQ(search(R"("text":"needle","target":"content")"), "src/main.c:2:needle here total=1");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(search(R"("text":"needle","target":"content","respectGitignore":false)"),
            "build/out.c:1:needle run.log:1:needle src/main.c:2:needle here total=3");
}

TEST_F(SearchCommands, PathsThatAreNotTextAreLeftOut) {
  write(root / "ok/match.txt");
  // The byte 0xFF never occurs in UTF-8, so this path cannot be sent as JSON text. The file is
  // dropped by itself, and the good match beside it still comes back.
  write(root / std::string("bad\xFF") / "match.txt");
  EXPECT_EQ(search(R"("text":"match")"), "ok/match.txt total=1");
}

TEST_F(SearchCommands, RefusalsAndEmptyQueries) {
  EXPECT_EQ(search(R"("text":"x","target":"content","mode":"glob")"),
            "error: Glob patterns are not supported for content search");
  // A blank query without filters is answered before its folder is looked at, so the missing path
  // gives no error. The same scope with real text is refused in the next check.
  EXPECT_EQ(search(R"("text":"   ")", R"({"kind":"path","path":"/no/such","recursive":true})"), "total=0");
  EXPECT_EQ(search(R"("text":"x")", R"({"kind":"path","path":"/no/such","recursive":true})"),
            "error: Directory does not exist");
  write(root / "f");
  EXPECT_EQ(search(R"("text":"x")", R"({"kind":"path","path":")" + (root / "f").string() + R"(","recursive":true})"),
            "error: Path is not a directory");
  // The name search puts (?i) before the pattern when case does not matter, and the message shows
  // it. The content search reports the pattern as typed and without the introductory words.
  EXPECT_EQ(search(R"("text":"(","mode":"regex")"), "error: Invalid regex pattern: missing ): (?i)(");
  EXPECT_EQ(search(R"("text":"(","mode":"regex","target":"content")"), "error: missing ): (");
  // The query itself is valid, so the refusal comes from the negative generation.
  auto reply = app.call_json("search_files_cmd", R"({"generation":-1,"query":)" + query(path_scope(), "") + "}");
  EXPECT_EQ(reply.kind, shell::Reply::Kind::Error);
}

TEST_F(SearchCommands, HomeScopeSkipsCachesAndLocalData) {
  const fs::path home = root / "home";
  // The first three folders sit directly below the home folder, in mixed letter case. The .cache
  // inside deep shows that the same name further down is not skipped.
  for (const char* name : {"doc.txt", ".cache/pip.txt", "AppData/x.txt", ".Local/y.txt", "deep/.cache/z.txt"}) {
    write(home / name);
  }
  const char* old = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // the pointer only tells whether HOME was set at all.
  std::string saved = old ? old : "";
  ::setenv("HOME", home.c_str(), 1);
  const std::string scope = R"({"kind":"home"})";
  // Both searches include hidden files, so a path absent from this one was dropped as system data
  // and not for its leading dot.
  const std::string without = search(R"("text":".txt","includeHidden":true)", scope);
  const std::string with = search(R"("text":".txt","includeHidden":true,"includeSystem":true)", scope);
  // HOME is restored before the results are compared, so a failed check cannot leave the temporary
  // folder in the environment of later tests.
  if (old) ::setenv("HOME", saved.c_str(), 1); else ::unsetenv("HOME");
  EXPECT_EQ(without, "home/deep/.cache/z.txt home/doc.txt total=2");
  EXPECT_EQ(with, "home/.cache/pip.txt home/.Local/y.txt home/AppData/x.txt home/deep/.cache/z.txt home/doc.txt total=5");
}

TEST_F(SearchCommands, CancelRegistryKeepsTheNewestOfAGeneration) {
  services::SearchCancelState state;
  auto first = *search::register_search_cancel_flag(state, 7);
  // Registering generation 7 again replaces the first flag, so the cancel that follows sets only
  // the second.
  auto second = *search::register_search_cancel_flag(state, 7);
  ASSERT_TRUE(search::cancel_search(state, 7));
  EXPECT_FALSE(first->load());
  EXPECT_TRUE(second->load());
  // The first search ends after its flag was replaced. Unregistering with that old flag succeeds
  // but must leave the entry of the newer search in place, or that search could no longer be
  // cancelled.
  ASSERT_TRUE(search::unregister_search_cancel_flag(state, 7, first));
  // Cancelling a generation that nobody registered is a success without effect.
  ASSERT_TRUE(search::cancel_search(state, 99));
  EXPECT_TRUE(*state.running.with([](auto& running) { return running.contains(7); }));
  ASSERT_TRUE(search::unregister_search_cancel_flag(state, 7, second));
  EXPECT_FALSE(*state.running.with([](auto& running) { return running.contains(7); }));
  // This goes to the state managed by the app, not to the local one above, and a generation that
  // is not running answers null there as well.
  EXPECT_EQ(testing::shown(app.call_json("search_cancel_cmd", R"({"generation":5})")), "null");
}

TEST_F(SearchCommands, CancelledWalkAnswersWhatItHasTruncated) {
  write(root / "a.txt");
  auto read = json::from_value<search::SearchQuery>(*json::parse(this->query(path_scope(), R"("text":"a")")));
  ASSERT_TRUE(read);
  const search::SearchQuery& query = *read;
  // The flag is set before the walk starts, so the outcome does not depend on timing: a.txt would
  // match, but the result is empty, marked truncated, and still a success.
  auto flag = std::make_shared<std::atomic_bool>(true);
  auto result = search::run_search(query, flag, {}, nullptr);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->files.empty());
  EXPECT_TRUE(result->truncated);
}

TEST_F(SearchCommands, CancelEndsALongContentSearch) {
  // 400 files of 200,001 bytes make about 80 MB without a single "z", so each file has to be read
  // to its end and the search lasts long enough to be interrupted.
  for (int i = 0; i < 400; ++i) write(root / ("f" + std::to_string(i) + ".txt"), std::string(200000, 'a') + "\n");
  auto answer = std::async(std::launch::async, [&] { return search(R"("text":"zzz","target":"content")", "", 42); });
  bool cancelled = false;
  // The cancel is sent again and again because an early one may come before the search has
  // registered generation 42, and would then change nothing. The loop ends when the answer is
  // ready or after 200 tries.
  for (int i = 0; i < 200 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i) {
    app.call_json("search_cancel_cmd", R"({"generation":42})");
    cancelled = true;
  }
  const std::string shown = answer.get();
  // A search that finished before the first cancel was sent leaves nothing to check.
  if (cancelled) EXPECT_TRUE(shown.ends_with("truncated")) << shown;
}

// Members of registered Workspace Folders, for filters on global properties.
class MemberSearch : public SearchCommands {
 protected:
  void SetUp() override {
    SearchCommands::SetUp();
    folder_store::mark_folder_store_ready(*store);
  }

  // A registered Workspace Folder at root/<name> and its bundle's connection.
  sqlite::Database workspace(const std::string& name) {
    fs::create_directories(root / name);
    auto made = folder_store::initialize_structured_folder(*store, (root / name).string(), name, 1000);
    EXPECT_TRUE(made) << made.error().message();
    // The connection is moved out to the caller, which writes to the folder's metadata.db directly
    // instead of going through a command.
    return std::move(*sqlite::Database::open(fs::path(made->storage_root) / "metadata.db", {}));
  }
  void commit(sqlite::Database& db, structured::StructuredDomainMutation mutation) {
    auto done = structured::commit_structured_mutation(db, std::move(mutation));
    ASSERT_TRUE(done) << done.error();
  }
  // Records the member in the database without touching the disk, so a member can exist without a
  // file. For ".hidden/d.txt" the last slash is at 7 and the basename starts at 8; without a
  // slash, npos + 1 wraps to 0 and the whole string is taken.
  Uuid member(sqlite::Database& db, const std::string& relative, bool make_file = true) {
    auto done = structured::commit_structured_mutation(
        db, structured::mutation::EnsureMember{.relative_path = relative,
                                               .basename = relative.substr(relative.rfind('/') + 1)});
    EXPECT_TRUE(done) << done.error();
    return *done->member_id;
  }
  void rate(sqlite::Database& db, const Uuid& id, std::int64_t rating) {
    commit(db, structured::mutation::SetGlobalScalar{id, structured::GlobalSlot::Rating, rating});
  }
  // The value is pasted in as raw JSON: a number goes in as 4, while a string must bring its own
  // quotes. The result is a piece of a query that can be joined to other fields with a comma.
  static std::string condition(const std::string& property, const std::string& op, const std::string& value) {
    return R"("filterGroup":{"logic":"and","children":[{"type":"condition","id":"1","property":")" + property +
           R"(","operator":")" + op + R"(","value":)" + value + "}]}";
  }
};

TEST_F(MemberSearch, RatingsAndTagsOfMembers) {
  auto rated = workspace("rated");
  commit(rated, structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Rating});
  for (const char* name : {"a.txt", "b.txt", ".hidden/d.txt"}) write(root / "rated" / name);
  rate(rated, member(rated, "a.txt"), 5);
  rate(rated, member(rated, "b.txt"), 2);
  rate(rated, member(rated, "gone.txt"), 5);  // no file
  rate(rated, member(rated, ".hidden/d.txt"), 5);

  auto tagged = workspace("tagged");
  commit(tagged, structured::mutation::EnableGlobalPropertySlot{structured::GlobalSlot::Tags});
  write(root / "tagged/t.txt");
  const Uuid tag = Uuid::random_v4();
  commit(tagged, structured::mutation::SetGlobalTags{
                     member(tagged, "t.txt"), {tag}, {structured::StructuredTagCapsule{tag, Uuid::random_v4(), 1, "Red"}}});

  // Three members have a rating of 5, but gone.txt has no file and d.txt lies in a hidden folder,
  // which leaves a.txt.
  EXPECT_EQ(search(condition("rating", "gte", "4")), "rated/a.txt total=1");
  EXPECT_EQ(search(condition("rating", "gte", "4") + R"(,"includeHidden":true)"),
            "rated/.hidden/d.txt rated/a.txt total=2");
  // Having no rating is not the same as zero: tagged/t.txt stays out even though the limit is 0.
  EXPECT_EQ(search(condition("rating", "gte", "0")), "rated/a.txt rated/b.txt total=2");
  std::string upper = tag.to_string();
  // The tag is asked for in upper case to show that ids match whatever their letter case. The cast
  // to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(search(condition("tags", "contains", "\"" + upper + "\"")), "tagged/t.txt total=1");
  // The date range holds for members too.
  set_mtime(root / "rated/a.txt", 1'000'000);
  // The file's time is 1,000,000 s, or 1,000,000,000 ms, which lies before this lower bound and
  // within the upper bound of the next query.
  EXPECT_EQ(search(condition("rating", "gte", "4") + R"(,"dateFromMs":2000000000)"), "total=0");
  EXPECT_EQ(search(condition("rating", "gte", "4") + R"(,"dateToMs":2000000000)"), "rated/a.txt total=1");
  // One .gitignore at a time, ignoring verdicts only.
  write(root / "rated/.gitignore", "b.txt\n");
  // Both files are rated, so only the ignore rule can have removed b.txt; the next query switches
  // the rule off and gets it back.
  EXPECT_EQ(search(condition("rating", "gte", "0")), "rated/a.txt total=1");
  EXPECT_EQ(search(condition("rating", "gte", "0") + R"(,"respectGitignore":false)"), "rated/a.txt rated/b.txt total=2");
  // A walk hit and a member hit of one file come back once.
  EXPECT_EQ(search(R"("text":"a.txt",)" + condition("rating", "gte", "4")), "rated/a.txt total=1");
}

}  // namespace
}  // namespace quorex::commands
