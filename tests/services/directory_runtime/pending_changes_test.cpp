/*
 * Checks the queue that holds watch events until take hands them over as one batch and leaves it
 * empty. Adding an event equal to a waiting one moves it to the end instead of storing it twice.
 * Once more distinct events wait than the limit allows, a single Overflow stands for the whole
 * batch.
 */
#include "services/directory_runtime/pending_changes.h"

#include <gtest/gtest.h>

namespace quorex::directory_runtime {
namespace {

using Kind = FolderWatchEventKind;

FolderWatchEvent on(Kind kind, std::string path) { return {kind, std::move(path), {}, {}}; }
FolderWatchEvent renamed(std::string from, std::string to) { return {Kind::Rename, {}, std::move(from), std::move(to)}; }
const FolderWatchEvent kOverflow{Kind::Overflow, {}, {}, {}};

TEST(PendingChanges, EqualChangesWaitOnceInTheOrderOfTheirLatestArrival) {
  struct Case {
    const char* name;
    std::vector<FolderWatchEvent> added;
    std::vector<FolderWatchEvent> waiting;
  };
  // In the last case the first rename is added again, so it moves behind the content change. The
  // reverse rename is a different event and stays.
  const std::vector<Case> cases = {
      {"a file written many times", {on(Kind::Create, "/f/a"), on(Kind::ContentChange, "/f/a"),
                                     on(Kind::ContentChange, "/f/a"), on(Kind::ContentChange, "/f/a")},
       {on(Kind::Create, "/f/a"), on(Kind::ContentChange, "/f/a")}},
      // Made, removed and made again: the removal must not come last.
      {"made again", {on(Kind::Create, "/f/a"), on(Kind::Remove, "/f/a"), on(Kind::Create, "/f/a")},
       {on(Kind::Remove, "/f/a"), on(Kind::Create, "/f/a")}},
      {"different paths and renames stay apart",
       {renamed("/f/a", "/f/b"), renamed("/f/b", "/f/a"), on(Kind::ContentChange, "/f/b"), renamed("/f/a", "/f/b")},
       {renamed("/f/b", "/f/a"), on(Kind::ContentChange, "/f/b"), renamed("/f/a", "/f/b")}},
  };
  for (const auto& c : cases) {
    PendingChanges pending;
    for (const auto& event : c.added) pending.add(event);
    EXPECT_EQ(pending.take(), c.waiting) << c.name;
    EXPECT_TRUE(pending.empty()) << c.name;
  }
}

TEST(PendingChanges, PastTheLimitTheBatchBecomesOneOverflowUntilTaken) {
  // Three distinct events fit; the fourth, "/f/d", tips the batch over.
  PendingChanges pending(3);
  for (const char* path : {"/f/a", "/f/b", "/f/c"}) pending.add(on(Kind::Create, path));
  pending.add(on(Kind::Create, "/f/a"));  // already waiting: still within the limit
  EXPECT_EQ(pending.size(), 3u);
  pending.add(on(Kind::Create, "/f/d"));
  // Further events are absorbed: after a hundred more, the batch is still one Overflow.
  for (int i = 0; i < 100; ++i) pending.add(on(Kind::Create, "/f/more-" + std::to_string(i)));
  EXPECT_EQ(pending.take(), std::vector<FolderWatchEvent>{kOverflow});

  // Taking the batch also ends the overflow state, so the next event is kept as itself.
  pending.add(on(Kind::Remove, "/f/a"));
  EXPECT_EQ(pending.take(), std::vector<FolderWatchEvent>{on(Kind::Remove, "/f/a")});
}

}  // namespace
}  // namespace quorex::directory_runtime
