/*
 * Drives installs, updates and uninstalls of one plug-in through their on-disk states and checks
 * both the result and what is left in the plugins folder. A plug-in can have four sibling folders:
 * the live one, a backup, an install staging folder and an uninstall staging folder. A table of
 * transitions lays out a start state, runs one operation with an optional fault hook and compares
 * the end state. Other tests cover refused input, planted links, and processes killed halfway,
 * followed by a settling start or another install. The main.js text tells the releases apart.
 */
#include "services/plugins/plugin_install.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "services/plugins/plugin_folders.h"
#include "support/home_env.h"
#include "support/tree_snapshot.h"

namespace quorex::services::plugins {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// A manifest that passes every check for a valid id, so a test can spoil one property and know
// what caused the refusal.
std::string manifest(const std::string& id, const std::string& version = "1.0.0") {
  return R"({"id":")" + id + R"(","name":"Tool","version":")" + version +
         R"(","minAppVersion":"0.1.0","pluginApiVersion":"1.0.0","author":"Ada","description":"A tool"})";
}

std::vector<PluginFile> release(const std::string& main_js, const std::string& version = "1.0.0") {
  return {{"manifest.json", manifest("acme.tool", version)}, {"main.js", main_js}};
}

// Fails the first step of `step` whose path ends with `suffix`.
FaultHook fail_at(DiskStep step, std::string suffix, int error = EIO) {
  // Keeps no count, so each matching step gets the error for as long as the hook is in use. Zero
  // tells the operation to carry on.
  return [=](DiskStep at, const fs::path& path) { return at == step && path.string().ends_with(suffix) ? error : 0; };
}

// Fails the `nth` step of `step` whose path ends with `suffix` (counting from 1), and only that one.
FaultHook fail_nth(DiskStep step, std::string suffix, int nth, int error = EIO) {
  // The count is shared because a hook may be copied, and all copies must count together. It isn't
  // reset, so one hook serves one run.
  auto seen = std::make_shared<int>(0);
  return [=](DiskStep at, const fs::path& path) {
    // The count rises only when step and suffix both match, since && stops at the first false
    // part. With nth 2, the first matching step passes, the second fails and a third would pass
    // again.
    return at == step && path.string().ends_with(suffix) && ++*seen == nth ? error : 0;
  };
}

class PluginInstall : public ::testing::Test {
 protected:
  fs::path plugins() const { return env_.home() / "plugins"; }
  // A missing plugins folder reads as an empty tree, so before and after can be compared without a
  // special case.
  Tree tree() const { return fs::exists(plugins()) ? testing::tree_snapshot(plugins()) : Tree{}; }
  // The entries of acme.tool: "live", "bak", "staging", "uninstall" with their main.js.
  std::map<std::string, std::string> state() const {
    std::map<std::string, std::string> out;
    for (const auto& [label, name] : std::map<std::string, std::string>{{"live", "acme.tool"},
                                                                          {"bak", "acme.tool.bak"},
                                                                          {"staging", "acme.tool.install_staging"},
                                                                          {"uninstall", "acme.tool.uninstall_staging"}}) {
      // An absent folder gets no label at all, which keeps it apart from a folder whose main.js is
      // missing or empty.
      if (!fs::exists(plugins() / name)) continue;
      // A file that can't be opened yields an empty string. That is how the table can expect
      // {"staging", ""} after a failed write.
      std::ifstream in(plugins() / name / "main.js");
      out[label] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  // Lays out acme.tool's entries by label, each with its main.js and a manifest.
  void lay_out(const std::map<std::string, std::string>& entries) {
    const std::map<std::string, std::string> names{{"live", "acme.tool"},
                                                   {"bak", "acme.tool.bak"},
                                                   {"staging", "acme.tool.install_staging"},
                                                   {"uninstall", "acme.tool.uninstall_staging"}};
    for (const auto& [label, main_js] : entries) {
      // at() throws on an unknown label, so a typing error in a table can't pass as an empty
      // layout.
      fs::create_directories(plugins() / names.at(label));
      std::ofstream(plugins() / names.at(label) / "main.js") << main_js;
      std::ofstream(plugins() / names.at(label) / "manifest.json") << manifest("acme.tool");
    }
  }
  testing::HomeEnv env_;
};

TEST_F(PluginInstall, FirstInstallLeavesExactlyTheFilesLive) {
  // main.js is given twice and the later text wins. The exact tree below also shows that a first
  // install leaves neither a backup nor a staging folder.
  ASSERT_TRUE(install_plugin_files("acme.tool", {{"manifest.json", manifest("acme.tool")},
                                                 {"main.js", "one\r\ntwo"},
                                                 {"themes/dark/theme.css", "a{}"},
                                                 {"main.js", "later"}}));
  EXPECT_EQ(tree(), (Tree{{"acme.tool", "dir"},
                          {"acme.tool/manifest.json", manifest("acme.tool")},
                          {"acme.tool/main.js", "later"},
                          {"acme.tool/themes", "dir"},
                          {"acme.tool/themes/dark", "dir"},
                          {"acme.tool/themes/dark/theme.css", "a{}"}}));
  ASSERT_TRUE(install_plugin_files("b.cd", {{"styles.css", "x"}}));
  // b.cd was installed without a manifest. That is allowed, but the listing leaves it out.
  EXPECT_EQ(list_installed_plugins().value(), std::vector<std::string>{"acme.tool"});
}

TEST_F(PluginInstall, ContentIsWrittenByteForByte) {
  // Mixed line ends, a two-byte character and a double newline at the end would each show a
  // conversion or a trim.
  const std::string text = "line\r\nzwei \xC3\xA4\n\n";
  ASSERT_TRUE(install_plugin_files("acme.tool", {{"main.js", text}}));
  EXPECT_EQ(tree().at("acme.tool/main.js"), text);
}

// The transitions of one id, each from a fixed start and with an injected failure or none.
struct Transition {
  const char* name;
  std::map<std::string, std::string> from;  // label -> main.js of the entry
  // The operation under test. It takes the hook as its argument, so one test body can run every
  // row.
  std::function<Status(const FaultHook&)> run;
  // An empty hook injects nothing.
  FaultHook fault;
  std::string error;  // empty: success
  // What state() must return afterwards, on failure as well. A label left out here must be absent
  // from the disk.
  std::map<std::string, std::string> to;
};

class PluginTransitions : public PluginInstall, public ::testing::WithParamInterface<Transition> {};

TEST_P(PluginTransitions, EndsInItsState) {
  const auto& t = GetParam();
  // Needed for rows with an empty start, which mean an existing but empty plugins folder.
  fs::create_directories(plugins());
  lay_out(t.from);
  auto result = t.run(t.fault);
  if (t.error.empty()) {
    EXPECT_TRUE(result) << result.error();
  } else {
    ASSERT_FALSE(result);
    std::string error = result.error();
    // The home's path differs between runs, so it is swapped for a fixed mark that the table can
    // spell out. The loop ends because the mark doesn't contain the path.
    for (auto at = error.find(plugins().string()); at != std::string::npos; at = error.find(plugins().string())) {
      error.replace(at, plugins().string().size(), "<plugins>");
    }
    EXPECT_EQ(error, t.error);
  }
  // Reached after an expected failure too, so each failing row also pins down what the operation
  // left behind.
  EXPECT_EQ(state(), t.to);
}

// These wrappers bind the id, and here the release, so that all operations share the signature
// that Transition::run asks for.
Status install_new(const FaultHook& fault) { return install_plugin_files("acme.tool", release("new"), fault); }
Status finalize_install(const FaultHook& fault) { return finalize_plugin_install("acme.tool", fault); }
Status rollback_install(const FaultHook& fault) { return rollback_plugin_install("acme.tool", fault); }
Status prepare_uninstall(const FaultHook& fault) { return prepare_plugin_uninstall("acme.tool", fault); }
Status finalize_uninstall(const FaultHook& fault) { return finalize_plugin_uninstall("acme.tool", fault); }
Status rollback_uninstall(const FaultHook& fault) { return rollback_plugin_uninstall("acme.tool", fault); }
Status uninstall(const FaultHook& fault) { return uninstall_plugin("acme.tool", fault); }

// The system's text for EIO, the default error of both fault helpers, in the form the messages
// append it.
const std::string kEio = "Input/output error (os error 5)";

// Each row reads: name, start, operation, fault, error, end. One backup is kept at most:
// PendingInstall starts with live "mid" and backup "old" and ends with live "new" and backup
// "mid". An update normally swaps staging and live in one rename, which puts the old release in
// staging, and a second rename makes it the backup. If only that second one fails, the install
// still succeeds, without a backup. EINVAL on the first means that no exchange is possible, and
// two plain renames take its place.
INSTANTIATE_TEST_SUITE_P(
    Table, PluginTransitions,
    ::testing::Values(
        Transition{"NotInstalledInstall", {}, install_new, {}, "", {{"live", "new"}}},
        Transition{"InstalledInstall", {{"live", "old"}}, install_new, {}, "", {{"live", "new"}, {"bak", "old"}}},
        Transition{"PendingInstall", {{"live", "mid"}, {"bak", "old"}}, install_new, {}, "",
                   {{"live", "new"}, {"bak", "mid"}}},
        Transition{"LeftoverStagingIsReplaced", {{"live", "old"}, {"staging", "junk"}}, install_new, {}, "",
                   {{"live", "new"}, {"bak", "old"}}},
        Transition{"PendingFinalize", {{"live", "new"}, {"bak", "old"}}, finalize_install, {}, "", {{"live", "new"}}},
        Transition{"FinalizeWithoutBackup", {{"live", "new"}}, finalize_install, {}, "", {{"live", "new"}}},
        Transition{"PendingRollback", {{"live", "new"}, {"bak", "old"}}, rollback_install, {}, "", {{"live", "old"}}},
        Transition{"RollbackWithoutBackup", {{"live", "new"}}, rollback_install, {},
                   "No install backup for plugin acme.tool - cannot rollback", {{"live", "new"}}},
        Transition{"PrepareUninstall", {{"live", "old"}}, prepare_uninstall, {}, "", {{"uninstall", "old"}}},
        Transition{"PreparePendingKeepsBackup", {{"live", "new"}, {"bak", "old"}}, prepare_uninstall, {}, "",
                   {{"uninstall", "new"}, {"bak", "old"}}},
        Transition{"PrepareTwice", {{"uninstall", "old"}}, prepare_uninstall, {}, "", {{"uninstall", "old"}}},
        Transition{"PrepareNothing", {}, prepare_uninstall, {}, "Plugin not found: acme.tool", {}},
        Transition{"PrepareWithBoth", {{"live", "a"}, {"uninstall", "b"}}, prepare_uninstall, {},
                   "Plugin uninstall is already staged while the live plugin still exists: acme.tool",
                   {{"live", "a"}, {"uninstall", "b"}}},
        Transition{"FinalizeUninstallTakesLeftovers", {{"uninstall", "old"}, {"bak", "b"}, {"staging", "s"}},
                   finalize_uninstall, {}, "", {}},
        Transition{"FinalizeUninstallUnprepared", {{"live", "old"}}, finalize_uninstall, {},
                   "No staged uninstall for plugin acme.tool", {{"live", "old"}}},
        Transition{"RollbackUninstall", {{"uninstall", "old"}}, rollback_uninstall, {}, "", {{"live", "old"}}},
        Transition{"RollbackUninstallKeepsBackupPending", {{"uninstall", "new"}, {"bak", "old"}}, rollback_uninstall,
                   {}, "", {{"live", "new"}, {"bak", "old"}}},
        Transition{"RollbackUninstallOverLive", {{"uninstall", "old"}, {"live", "new"}}, rollback_uninstall, {},
                   "Cannot restore staged uninstall because the live plugin exists: acme.tool",
                   {{"uninstall", "old"}, {"live", "new"}}},
        Transition{"RollbackUninstallUnprepared", {}, rollback_uninstall, {}, "No staged uninstall for plugin acme.tool",
                   {}},
        Transition{"InstallWhileUninstallStaged", {{"uninstall", "old"}}, install_new, {}, "",
                   {{"live", "new"}, {"uninstall", "old"}}},
        Transition{"OneStepUninstall", {{"live", "old"}, {"bak", "b"}}, uninstall, {}, "", {}},
        Transition{"OneStepUninstallOfNothing", {}, uninstall, {}, "Plugin not found: acme.tool", {}},
        // Injected failures.
        Transition{"WriteFailsStagingStaysLiveUntouched", {{"live", "old"}}, install_new,
                   fail_at(DiskStep::write_file, "main.js"), "Failed to write main.js: " + kEio,
                   {{"live", "old"}, {"staging", ""}}},
        Transition{"StagingCannotBeCreated", {{"live", "old"}}, install_new,
                   fail_at(DiskStep::create_staging, ".install_staging"), "Failed to create staging dir: " + kEio,
                   {{"live", "old"}}},
        Transition{"OldBackupCannotBeRemoved", {{"live", "mid"}, {"bak", "old"}}, install_new,
                   fail_at(DiskStep::remove, ".bak"),
                   "Failed to remove " + std::string("<plugins>/acme.tool.bak: ") + kEio,
                   {{"live", "mid"}, {"bak", "old"}, {"staging", "new"}}},
        // The new release takes the live name in one exchange; the old one then becomes the backup.
        Transition{"OldReleaseCannotBecomeTheBackup", {{"live", "old"}}, install_new,
                   fail_nth(DiskStep::rename, ".install_staging", 2), "", {{"live", "new"}}},
        Transition{"WithoutAnExchangeTwoRenames", {{"live", "old"}}, install_new,
                   fail_nth(DiskStep::rename, ".install_staging", 1, EINVAL), "", {{"live", "new"}, {"bak", "old"}}},
        Transition{"WithoutAnExchangeLiveCannotMoveToBackup", {{"live", "old"}}, install_new,
                   [](DiskStep at, const fs::path& path) {
                     // Leaves writing, creating and removing alone, so the install gets as far as
                     // its renames.
                     if (at != DiskStep::rename) return 0;
                     // The hook sees the path being moved. EINVAL on the staging folder forces the
                     // way without an exchange, and EIO then stops the move of the live folder.
                     // The slash in "/acme.tool" ties the match to the whole folder name.
                     return path.string().ends_with(".install_staging") ? EINVAL
                            : path.string().ends_with("/acme.tool")     ? EIO
                                                                        : 0;
                   },
                   "Failed to move current plugin to backup: " + kEio, {{"live", "old"}}},
        Transition{"PromotionFailsPreviousReleaseComesBack", {{"live", "old"}}, install_new,
                   fail_at(DiskStep::rename, ".install_staging"), "Failed to promote staged plugin install: " + kEio,
                   {{"live", "old"}}},
        Transition{"RollbackRenameFails", {{"live", "new"}, {"bak", "old"}}, rollback_install,
                   fail_at(DiskStep::rename, ".bak"), "Failed to rollback plugin install: " + kEio, {{"bak", "old"}}},
        Transition{"StageUninstallFails", {{"live", "old"}}, prepare_uninstall, fail_at(DiskStep::rename, "/acme.tool"),
                   "Failed to stage plugin uninstall: " + kEio, {{"live", "old"}}},
        Transition{"FinalizeUninstallRemovalFails", {{"uninstall", "old"}}, finalize_uninstall,
                   fail_at(DiskStep::remove, ".uninstall_staging"),
                   "Failed to remove <plugins>/acme.tool.uninstall_staging: " + kEio, {{"uninstall", "old"}}},
        Transition{"OneStepUninstallFinalizeFailsStaysStaged", {{"live", "old"}}, uninstall,
                   fail_at(DiskStep::remove, ".uninstall_staging"),
                   "Failed to remove <plugins>/acme.tool.uninstall_staging: " + kEio, {{"uninstall", "old"}}},
        Transition{"RollbackUninstallRenameFails", {{"uninstall", "old"}}, rollback_uninstall,
                   fail_at(DiskStep::rename, ".uninstall_staging"), "Failed to roll back plugin uninstall: " + kEio,
                   {{"uninstall", "old"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An installed release is in place first, so a refusal that touched the live folder, made a backup
// or left staging behind would change the tree.
TEST_F(PluginInstall, RefusedFilesStageNothingAtAll) {
  ASSERT_TRUE(install_plugin_files("acme.tool", release("old")));
  const auto before = tree();
  // One byte over the limit: 16777216 + 1 = 16777217, the size the message must name.
  const std::string too_big(kPluginFileLimit + 1, 'x');
  struct Case {
    std::string id;
    std::vector<PluginFile> files;
    std::string error;
  };
  // Used for a well-formed name that isn't on the list. Names with the wrong shape, such as
  // "../main.js", an absolute path or one folder too many under themes, get "Invalid install
  // filename" instead.
  const std::string not_allowed =
      "Install filename not allowed (must be one of [\"manifest.json\", \"main.js\", \"styles.css\"] or "
      "themes/<slug>/theme.json|theme.css): ";
  // In several cases a good file comes before the bad one, so they fail if files are staged while
  // the rest is still unchecked.
  const Case cases[] = {
      {"Acme.tool", release("new"), "Invalid plugin id format: Acme.tool"},
      {"acme.tool", {}, "No plugin files to install"},
      {"acme.tool", {{"main.js", "x"}, {"index.js", "y"}}, not_allowed + "index.js"},
      {"acme.tool", {{"main.js", "x"}, {"../main.js", "y"}}, "Invalid install filename: ../main.js"},
      {"acme.tool", {{"/etc/cron.d/x", "y"}}, "Invalid install filename: /etc/cron.d/x"},
      {"acme.tool", {{"themes/a/b/theme.css", "y"}}, "Invalid install filename: themes/a/b/theme.css"},
      {"acme.tool", {{"manifest.json", manifest("acme.tool")}, {"main.js", too_big}},
       "Plugin file too large: main.js (16777217 bytes; the limit is 16777216)"},
  };
  for (const auto& c : cases) {
    auto result = install_plugin_files(c.id, c.files);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(tree(), before) << c.error;
  }
}

TEST_F(PluginInstall, RefusedNameCreatesNotEvenThePluginsFolder) {
  // Runs without an earlier install, so the folder doesn't exist yet. It would appear if names
  // were checked only after the folder had been prepared.
  EXPECT_FALSE(install_plugin_files("acme.tool", {{"main.js", "x"}, {"index.js", "y"}}));
  EXPECT_FALSE(fs::exists(plugins()));
}

TEST_F(PluginInstall, ManifestIsCheckedBeforeAnythingIsStaged) {
  ASSERT_TRUE(install_plugin_files("acme.tool", release("old")));
  const auto before = tree();
  // main.js is acceptable here, so the manifest alone decides the outcome.
  const auto with = [](const std::string& text) { return std::vector<PluginFile>{{"manifest.json", text}, {"main.js", "x"}}; };
  struct Case {
    std::string manifest;
    std::string error;
  };
  // The cases go from unreadable JSON through a reserved id and missing fields to an app version
  // that is too high. Missing fields are gathered into one message, while a manifest that is
  // complete but needs app 99.0.0 gets the compatibility message without the manifest prefix.
  const Case cases[] = {
      {"{not json", "Invalid plugin manifest: Invalid JSON"},
      {manifest("quorex.tools"),
       "Invalid plugin manifest: Invalid or reserved \"id\". Use lowercase vendor.plugin-name and do not use the "
       "\"quorex.\" namespace"},
      {R"({"id":"acme.tool"})",
       "Invalid plugin manifest: Missing or invalid \"name\" field, Missing or invalid \"version\" field, Missing or "
       "invalid \"minAppVersion\" field, Missing or invalid \"pluginApiVersion\" field, Missing or invalid \"author\" "
       "field, Missing or invalid \"description\" field"},
      {R"({"id":"acme.tool","name":"T","version":"1.0.0","minAppVersion":"99.0.0","pluginApiVersion":"1.0.0","author":"A","description":"D"})",
       "Plugin is not compatible with this Quorex build (app \u2265 99.0.0, plugin API \u2264 supported contract)."},
  };
  for (const auto& c : cases) {
    auto result = install_plugin_files("acme.tool", with(c.manifest));
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
    // The live "old" release must survive unchanged, with no staging folder beside it.
    EXPECT_EQ(tree(), before) << c.error;
  }
}

// The fault hook serves here as a moment to interfere: it runs just before a step, changes the
// disk and lets the step go ahead.
TEST_F(PluginInstall, LinkPlantedInTheStagingFolderIsNeverWrittenThrough) {
  const fs::path outside = env_.root() / "outside";
  fs::create_directories(outside);
  // Just before main.js is written, something puts links where the release's files go.
  auto plant = [&](DiskStep step, const fs::path& path) {
    // The link's target doesn't exist yet. An ordinary open for writing would follow the link and
    // create the file outside, whereas a create that insists on a new name fails with "File
    // exists".
    if (step == DiskStep::write_file && path.filename() == "main.js") {
      fs::create_symlink(outside / "main.js", path);
    }
    // This link leads to a real folder, so code that accepts whatever answers to the name "themes"
    // would go on to write the theme outside.
    if (step == DiskStep::create_dir && path.filename() == "themes") {
      fs::create_directory_symlink(outside, path);
    }
    // Reports no fault, so any error comes from the install meeting the link.
    return 0;
  };
  // The manifest comes first in the release and is written normally; the link appears only when
  // main.js is due.
  auto result = install_plugin_files("acme.tool", release("new"), plant);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Failed to write main.js: File exists")) << result.error();
  // A new install replaces leftover staging, so the first attempt doesn't disturb this one. With
  // no main.js among the files, only the folder link is planted.
  auto themed = install_plugin_files("acme.tool", {{"themes/dark/theme.css", "a{}"}}, plant);
  ASSERT_FALSE(themed);
  // Only the start of the message is compared, up to the colon before the cause.
  EXPECT_TRUE(themed.error().starts_with("Failed to create dir " + (plugins() / "acme.tool.install_staging" / "themes").string() + ": ")) << themed.error();
  // The decisive check: an error alone wouldn't show that nothing had been written through a link
  // beforehand.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(plugins() / "acme.tool"));
}

TEST_F(PluginInstall, FinalizedInstallSurvivesAsTheOnlyRelease) {
  ASSERT_TRUE(install_plugin_files("acme.tool", release("old")));
  ASSERT_TRUE(install_plugin_files("acme.tool", release("new", "1.1.0")));
  // The state between update and decision: live "new" at 1.1.0, with "old" at 1.0.0 as its backup.
  const auto pending = tree();
  ASSERT_TRUE(rollback_plugin_install("acme.tool"));
  // The rollback consumes the backup, so "old" is live again and no second folder remains.
  EXPECT_EQ(state(), (std::map<std::string, std::string>{{"live", "old"}}));
  ASSERT_TRUE(install_plugin_files("acme.tool", release("new", "1.1.0")));
  // Repeating the update after a rollback must give the same tree, manifests included, so the
  // rollback left no trace that changes a later install.
  EXPECT_EQ(tree(), pending);
  ASSERT_TRUE(finalize_plugin_install("acme.tool"));
  EXPECT_EQ(state(), (std::map<std::string, std::string>{{"live", "new"}}));
}

}  // namespace
}  // namespace quorex::services::plugins

namespace quorex::services::plugins {
namespace {

// What a start finds after a process was killed inside an install, and what it leaves.
TEST_F(PluginInstall, AStartSettlesEveryHalfDoneInstall) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> from, to;
  };
  // The mix of folders tells how far an install got. Staging beside a backup with no live folder
  // means the old release had already moved away, so staging is promoted. Staging alone may be
  // half written and is dropped; lay_out gives it a manifest, so a missing one can't be the
  // reason. A backup alone goes back to live, and beside a live folder it is removed. A prepared
  // uninstall stays as it is.
  const std::vector<Case> cases = {
      {"KilledAfterTheExchange", {{"live", "new"}, {"staging", "old"}}, {{"live", "new"}}},
      {"KilledBetweenTwoRenames", {{"bak", "old"}, {"staging", "new"}}, {{"live", "new"}}},
      {"BackupAlone", {{"bak", "old"}}, {{"live", "old"}}},
      {"HalfWrittenFirstInstall", {{"staging", "ne"}}, {}},
      {"NeverFinalized", {{"live", "new"}, {"bak", "old"}}, {{"live", "new"}}},
      {"LeftoverStaging", {{"live", "old"}, {"staging", "junk"}}, {{"live", "old"}}},
      {"PreparedUninstall", {{"uninstall", "old"}}, {{"uninstall", "old"}}},
      {"Settled", {{"live", "old"}}, {{"live", "old"}}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty folder, since what an earlier one left would show up in
    // state().
    fs::remove_all(plugins());
    fs::create_directories(plugins());
    lay_out(c.from);
    ASSERT_TRUE(settle_plugin_installs(plugins())) << c.name;
    EXPECT_EQ(state(), c.to) << c.name;
  }
  // A start before any plug-in was installed has nothing to settle and must not fail.
  EXPECT_TRUE(settle_plugin_installs(env_.home() / "absent"));
}

// An update killed at each of its renames in turn: the next start leaves one whole release live,
// and so does the next install of that plug-in, its backup a whole release.
TEST_F(PluginInstall, AnUpdateKilledAtAnyRenameLeavesOneWholeReleaseAfterTheNextStart) {
  // Three is enough for either way of updating: a refused exchange followed by two plain renames
  // makes three calls. If an update needs fewer, the child finishes normally and the same checks
  // apply.
  for (const bool next_install : {false, true}) for (const int killed_at : {1, 2, 3}) {
    SCOPED_TRACE(next_install ? "then the next install" : "then a start");
    fs::remove_all(plugins());
    fs::create_directories(plugins());
    lay_out({{"live", "old"}});
    // A real child process is used so that the install stops dead, with none of its own error
    // handling or clean-up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int renames = 0;
      (void)install_plugin_files("acme.tool", release("new"), [&](DiskStep at, const fs::path&) {
        // The hook runs before the rename, so killed_at 1 leaves "old" live with "new" in staging.
        // _exit skips destructors and exit handlers, so the child neither tidies its staging
        // folder nor tears down the fixture it shares with the parent.
        if (at == DiskStep::rename && ++renames == killed_at) ::_exit(9);
        return 0;
      });
      ::_exit(0);
    }
    int status = 0;
    // Waiting makes sure the child is gone before the parent reads the folders. Its exit status
    // isn't compared, as 9 and 0 are both valid here.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (next_install) {
      // Runs on the leftovers directly, with no settling in between, so the install itself has to
      // cope with them.
      ASSERT_TRUE(install_plugin_files("acme.tool", release("newer"))) << killed_at;
      const auto left = state();
      // Exactly live and backup; a staging folder left over from the killed update would make it
      // three.
      ASSERT_EQ(left.size(), 2u) << killed_at;
      EXPECT_EQ(left.at("live"), "newer") << killed_at;
      // The backup is whichever release was live when the child died: "old" before the exchange,
      // "new" after it.
      EXPECT_TRUE(left.at("bak") == "new" || left.at("bak") == "old") << killed_at;
      continue;
    }
    ASSERT_TRUE(settle_plugin_installs(plugins())) << killed_at;
    const auto left = state();
    // One entry means that both the backup and the staging folder are gone.
    ASSERT_EQ(left.size(), 1u) << killed_at;
    ASSERT_TRUE(left.contains("live")) << killed_at;
    // Either release is acceptable, since the kill may fall before or after the switch. A mixed or
    // empty text is not.
    EXPECT_TRUE(left.at("live") == "new" || left.at("live") == "old") << killed_at;
    // state() reads main.js alone, so the manifest is checked separately to show that the release
    // is whole.
    EXPECT_TRUE(fs::exists(plugins() / "acme.tool" / "manifest.json")) << killed_at;
    EXPECT_EQ(list_installed_plugins().value(), std::vector<std::string>{"acme.tool"}) << killed_at;
  }
}

}  // namespace
}  // namespace quorex::services::plugins
