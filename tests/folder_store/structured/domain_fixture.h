/*
 * Supplies the structured folder tests with fixed ids, short builders for common mutations and a
 * fixture that holds an open bundle database. Tests use must_commit() to prepare state and
 * commit() when they need to look at the change set or the error. Both pass the same fixed time
 * unless told otherwise.
 */
#pragma once

#include <optional>
#include <string>

#include "folder_store/structured/bundle_fixture.h"
#include "folder_store/structured/domain_commit.h"

namespace quorex::testing {

using namespace folder_store::structured;

// For well-formed literals only: there is no branch for a failed parse.
inline Uuid id(const char* text) { return parse_uuid(text).value(); }

// The first digit separates the kinds of id and the last one ascends within a kind, so kP1 < kP2 <
// kP3. Tests of listing order depend on that.
inline const Uuid kP1 = id("10000000-0000-4000-8000-000000000001");
inline const Uuid kP2 = id("10000000-0000-4000-8000-000000000002");
inline const Uuid kP3 = id("10000000-0000-4000-8000-000000000003");
inline const Uuid kO1 = id("20000000-0000-4000-8000-000000000001");
inline const Uuid kO2 = id("20000000-0000-4000-8000-000000000002");
inline const Uuid kO3 = id("20000000-0000-4000-8000-000000000003");
inline const Uuid kM = id("30000000-0000-4000-8000-000000000001");
inline const Uuid kT1 = id("40000000-0000-4000-8000-000000000001");
inline const Uuid kT2 = id("40000000-0000-4000-8000-000000000002");
inline const Uuid kProfile = id("50000000-0000-4000-8000-000000000001");
inline const Uuid kOtherFolder = id("60000000-0000-4000-8000-000000000001");
inline const Uuid kTarget = id("60000000-0000-4000-8000-000000000002");
// Kept as text because tests splice it into expected JSON.
inline const std::string kRatingId = "71756f72-6578-4a01-8a01-000000000002";

inline constexpr std::uint64_t kTime = 1'750'000'000'000;

inline mutation::EnsureMember ensure(const char* path, std::optional<Uuid> member = std::nullopt) {
  std::string p(path);
  // For "docs/a.txt" the slash is at 4, so the basename starts at 5. Without a slash, rfind
  // returns npos, and adding 1 wraps to 0, which takes the whole path.
  return mutation::EnsureMember{.member_id = member, .relative_path = p, .basename = p.substr(p.rfind('/') + 1)};
}

inline StructuredTagCapsule capsule(const Uuid& tag, const char* label, std::optional<std::string> color = std::nullopt) {
  return StructuredTagCapsule{tag, kProfile, 1, label, std::nullopt, std::move(color)};
}

// A reader's result, to iterate over without keeping the expected alive.
template <class T>
T listed(StructuredResult<T> result) {
  // A failure is recorded and an empty result returned, so the caller's loop simply runs zero
  // times.
  if (!result) {
    ADD_FAILURE() << error_text(result.error());
    return T{};
  }
  return std::move(result).value();
}

class DomainCommit : public BundleTest {
 protected:
  sqlite::Database db;
  void SetUp() override {
    BundleTest::SetUp();
    db = open_bundle();
  }

  StructuredResult<StructuredChangeSet> commit(StructuredDomainMutation m, std::uint64_t time = kTime) {
    return commit_structured_domain_mutation(db, root, std::move(m), time);
  }
  void must_commit(StructuredDomainMutation m, std::uint64_t time = kTime) {
    auto done = commit(std::move(m), time);
    // ASSERT_TRUE leaves only this helper. The test is marked as failed but carries on with its
    // next line.
    ASSERT_TRUE(done) << error_text(done.error());
  }
};

}  // namespace quorex::testing
