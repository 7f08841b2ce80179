/*
 * Turns a property value into mutations, commits them, and answers with the cell as it reads back.
 * Property ids take one of two routes: those naming a global slot become a single slot mutation,
 * while the rest are parsed as property ids and become a cell mutation plus, where needed, one for
 * relations. The mutation builders store nothing themselves, so their result has to be committed
 * by the caller. The entry points that take a file path add the type checks and member lookup
 * around that core. The one state shared between calls is the atomic counter behind the result
 * versions.
 */
#include "folder_store/workspace_data/value_writes.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/stored_values.h"
#include "folder_store/workspace_data/value_reads.h"
#include "workspace/computations/mutation_steps.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

// Date fields count milliseconds, so a multiple of this falls on midnight UTC.
constexpr std::int64_t kDayMs = 86'400'000;

// Last version handed out. It lives only in memory, so after a restart the clock alone puts new
// versions above the earlier ones.
std::atomic<std::uint64_t> g_mutation_version{0};

Result<Uuid> parse_member_id(std::string_view text) {
  auto id = parse_uuid(text);
  if (!id) return fail("Invalid member ID " + std::string(text) + ": " + id.error());
  return *id;
}

// A clock set before 1970 gives 0; a plain cast would wrap to a huge number and push the version
// counter close to its maximum for good.
std::uint64_t now_unix_us() {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

// The ids that name options of the property, each once, in the given order; others are dropped.
Result<std::vector<Uuid>> known_option_ids(sqlite::Database& db, const Uuid& property,
                                           const std::vector<std::string>& texts) {
  std::vector<Uuid> given = QX_TRY(parse_option_ids(texts));
  // With no ids given there is nothing to check, so the option query is skipped.
  if (given.empty()) return given;
  auto options = structured::list_property_options(db, property);
  if (!options) return fail(structured::structured_error_text(std::move(options).error()));
  std::unordered_set<Uuid> known;
  for (const auto& option : *options) known.insert(option.option_id);
  std::vector<Uuid> kept;
  for (const Uuid& id : given) {
    // Erasing both tests the id and uses it up. With options {A, B}, the input [B, A, B, X] keeps
    // B and A; the second B is already gone and X was never there.
    if (known.erase(id) != 0) kept.push_back(id);
  }
  return kept;
}

}  // namespace

// Only one field is stored: a value with both text and a number keeps the text and drops the
// number.
Result<StoredScalarValue> property_value_to_stored_scalar(const PropertyValue& value) {
  if (value.valueText) return StoredScalarValue(*value.valueText);
  if (value.valueNumber) {
    // NaN and infinity end here as no scalar; a date or boolean in the same value is not tried
    // instead.
    if (!std::isfinite(*value.valueNumber)) return StoredScalarValue();
    return StoredScalarValue(stored_number_scalar(*value.valueNumber));
  }
  // A range that ends before it starts is refused rather than stored as nothing.
  if (value.valueDate) return StoredScalarValue(QX_TRY(stored_date_scalar(value)));
  if (value.valueBoolean) return StoredScalarValue(*value.valueBoolean);
  return StoredScalarValue();
}

// A value with no fields at all passes, as does an end equal to the start.
Status validate_calendar_value(PropertyType type, const PropertyValue& value) {
  if (type != PropertyType::Calendar) return {};
  if (value.valueText || value.valueNumber || value.valueBoolean || !value.selectedOptions.empty() ||
      !value.relations.empty()) {
    return fail("Calendar values may only contain date fields");
  }
  if (value.valueDate) {
    std::int64_t start = *value.valueDate;
    if (value.valueDateEnd && *value.valueDateEnd < start) return fail("Calendar end must not precede its start");
    // A missing time flag counts as untimed, just like false. Untimed, 172'800'000 (two whole
    // days) passes and 172'800'001 fails; days before 1970 pass too, since -86'400'000 also leaves
    // remainder 0.
    if (value.valueDateIncludeTime != true &&
        (start % kDayMs != 0 || (value.valueDateEnd && *value.valueDateEnd % kDayMs != 0))) {
      return fail("Untimed Calendar dates must use canonical UTC civil dates");
    }
    return {};
  }
  // The flag's presence is what counts here: even a false one is refused without a start.
  if (value.valueDateEnd || value.valueDateIncludeTime) return fail("Calendar end/time fields require a start");
  return {};
}

// The file-level set and clear call this before touching the cell. write_cell_value and
// clear_cell_value do not, so their callers must have settled the type already.
Status refuse_derived_property(PropertyType type) {
  if (type == PropertyType::Formula) return fail("Formula properties are read-only");
  if (type == PropertyType::Rollup) return fail("Rollup properties are read-only");
  return {};
}

// Any failing step returns before the list is handed out, so a caller gets the full set of
// mutations or none.
Result<CellMutations> cell_write_mutations(const folder_store::FolderStore& store, sqlite::Database& db,
                                           const Uuid& member, std::string_view property_id,
                                           const PropertyValue& value) {
  CellMutations mutations;
  if (auto slot = global_slot_of_property_id(property_id)) {
    mutations.push_back(QX_TRY(global_slot_mutation(store, member, *slot, value, false)));
    return mutations;
  }
  Uuid property = QX_TRY(parse_property_id(property_id));
  std::vector<Uuid> options = QX_TRY(known_option_ids(db, property, value.selectedOptions));
  StoredScalarValue scalar = QX_TRY(property_value_to_stored_scalar(value));
  mutations.push_back(structured::mutation::SetCell{
      .member_id = member, .property_id = property, .value = std::move(scalar), .option_ids = std::move(options)});
  // Relations left out of the value leave the stored ones as they are.
  if (!value.relations.empty()) {
    // Replaces the stored rows as a whole, so the value must carry every relation to be kept.
    mutations.push_back(structured::mutation::SetRelations{
        .member_id = member, .property_id = property, .links = QX_TRY(relation_target_rows(value.relations))});
  }
  return mutations;
}

Result<CellMutations> cell_clear_mutations(const folder_store::FolderStore& store, const Uuid& member,
                                           std::string_view property_id) {
  CellMutations mutations;
  if (auto slot = global_slot_of_property_id(property_id)) {
    mutations.push_back(QX_TRY(global_slot_mutation(store, member, *slot, PropertyValue{}, true)));
    return mutations;
  }
  Uuid property = QX_TRY(parse_property_id(property_id));
  mutations.push_back(structured::mutation::SetCell{.member_id = member, .property_id = property, .clear = true});
  // Needed beside the cell clear: a write without relations leaves the stored rows alone, so this
  // replacement without links is what removes them.
  mutations.push_back(structured::mutation::SetRelations{.member_id = member, .property_id = property});
  return mutations;
}

void retarget_cell_mutations(CellMutations& mutations, const Uuid& member) {
  for (auto& mutation : mutations) {
    std::visit(
        [&](auto& m) {
          // The mutation is a variant; alternatives without an assignable member_id are skipped,
          // where a plain assignment would not compile.
          if constexpr (requires { m.member_id = member; }) m.member_id = member;
        },
        mutation);
  }
}

Status write_cell_value(const folder_store::FolderStore& store, sqlite::Database& db, std::string_view member_id,
                        std::string_view property_id, const PropertyValue& value) {
  Uuid member = QX_TRY(parse_member_id(member_id));
  // Global slots go to their own writer here, so the slot branch of cell_write_mutations is not
  // reached from this function; it serves set_file_property_value.
  if (auto slot = global_slot_of_property_id(property_id)) {
    return write_global_slot_value(store, db, member, *slot, value, false);
  }
  CellMutations mutations = QX_TRY(cell_write_mutations(store, db, member, property_id, value));
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return {};
}

Status clear_cell_value(const folder_store::FolderStore& store, sqlite::Database& db, std::string_view member_id,
                        std::string_view property_id) {
  Uuid member = QX_TRY(parse_member_id(member_id));
  if (auto slot = global_slot_of_property_id(property_id)) {
    return write_global_slot_value(store, db, member, *slot, PropertyValue{}, true);
  }
  CellMutations mutations = QX_TRY(cell_clear_mutations(store, member, property_id));
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return {};
}

// With previous 1000, a clock at 900 gives 1001 and a clock at 5000 gives 5000, so versions keep
// rising when the clock steps back.
std::uint64_t next_mutation_version() {
  std::uint64_t previous = g_mutation_version.load();
  while (true) {
    // At the maximum the counter stays put, since adding one would wrap to 0.
    std::uint64_t candidate = previous == std::numeric_limits<std::uint64_t>::max() ? previous : previous + 1;
    std::uint64_t next = std::max(candidate, now_unix_us());
    // A failed exchange loads the current counter into previous, so the next round starts from the
    // other thread's version and the two do not return the same one.
    if (g_mutation_version.compare_exchange_weak(previous, next)) return next;
  }
}

Result<WorkspaceMutationResult> build_cell_mutation_result(sqlite::Database& db,
                                                           const WorkspaceDescriptor& descriptor,
                                                           std::string_view file_path, std::string_view property_id,
                                                           CellOperation operation) {
  auto member = QX_TRY(find_active_member_id(db, descriptor, file_path));
  // Drawn before the read on purpose of order: if the read came first, another thread could commit
  // and take its version in between, and the older value would then carry the higher version.
  std::uint64_t version = next_mutation_version();
  auto value = QX_TRY(read_file_property_value(db, descriptor, file_path, property_id));
  // A Set can end up storing nothing, for instance from a number that is not finite, and is then
  // reported as Clear.
  if (!value || is_empty(*value)) {
    operation = CellOperation::Clear;
    value.reset();
  }
  WorkspaceMutationResult result;
  result.cell = WorkspaceCellDelta{descriptor.workspaceId, descriptor.rootPath, member.value_or(""),
                                   std::string(file_path), std::string(property_id), operation, std::move(value),
                                   version};
  return result;
}

Result<WorkspaceMutationResult> set_file_property_value(const folder_store::FolderStore& store, sqlite::Database& db,
                                                        const WorkspaceDescriptor& descriptor,
                                                        std::string_view file_path, std::string_view filename,
                                                        std::string_view property_id, const PropertyValue& value) {
  PropertyType type = QX_TRY(find_property_type(db, property_id));
  QX_TRY_VOID(refuse_derived_property(type));
  QX_TRY_VOID(validate_calendar_value(type, value));
  // Built before the file is registered, so a value that cannot be written registers nothing.
  CellMutations mutations = QX_TRY(cell_write_mutations(store, db, Uuid{}, property_id, value));
  Uuid member = QX_TRY(ensure_workspace_member(db, descriptor, std::filesystem::path(file_path), filename));
  // Until this point the mutations carry a default-constructed id, so this must run before the
  // commit.
  retarget_cell_mutations(mutations, member);
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return build_cell_mutation_result(db, descriptor, file_path, property_id, CellOperation::Set);
}

Result<WorkspaceMutationResult> clear_file_property_value(const folder_store::FolderStore& store,
                                                          sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                          std::string_view file_path, std::string_view property_id) {
  PropertyType type = QX_TRY(find_property_type(db, property_id));
  QX_TRY_VOID(refuse_derived_property(type));
  auto member = QX_TRY(find_active_member_id(db, descriptor, file_path));
  // No member and no file: the file went away since the caller saw it, so nothing it asked was done.
  std::error_code error;
  // Asked only when there is no member, so the cell of a member whose file is gone can still be
  // cleared. The link itself is examined, not its target, so a dangling symlink counts as
  // existing, and the error code overload reports failures without throwing.
  if (!member && !std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(file_path), error))) {
    return fail("File does not exist: " + std::string(file_path));
  }
  // A file without a member skips the write but still gets a Clear result with a fresh version and
  // an empty member id.
  if (member) QX_TRY_VOID(clear_cell_value(store, db, *member, property_id));
  return build_cell_mutation_result(db, descriptor, file_path, property_id, CellOperation::Clear);
}

Result<std::string> ensure_member_id_for_path(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                              std::string_view file_path, std::string_view filename) {
  Uuid member = QX_TRY(ensure_workspace_member(db, descriptor, std::filesystem::path(file_path), filename));
  return member.to_string();
}

}  // namespace quorex::workspace
