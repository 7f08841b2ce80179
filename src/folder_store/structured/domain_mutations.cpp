/*
 * Routes one mutation to its handler by the type held in the variant, and offers a duplicate check
 * for id lists. The dispatcher adds no work of its own: database, payload and time go to the
 * handler unchanged, and the handler's result or error comes straight back, so transaction control
 * stays with the caller.
 */
#include "folder_store/structured/domain_mutations.h"

#include <algorithm>

#include "core/overloaded.h"
#include "folder_store/structured/domain_handlers.h"

namespace quorex::folder_store::structured {

StructuredResult<AppliedMutation> apply_structured_domain_mutations(sqlite::Database& db,
                                                                    StructuredDomainMutation change,
                                                                    std::int64_t now) {
  namespace h = handlers;
  // The visitor must accept every alternative and return one common type, which the compiler
  // checks, so a kind added to the variant fails to build until it is routed here. The note case
  // spells out its return type because its body returns only an error.
  return std::visit(
      Overloaded{
          [&](const mutation::CreateProperty& m) { return h::create_property(db, m, now); },
          [&](const mutation::EnableGlobalPropertySlot& m) { return h::enable_global_property_slot(db, m, now); },
          [&](const mutation::UpdateProperty& m) { return h::update_property(db, m, now); },
          [&](const mutation::DeleteProperty& m) { return h::delete_property(db, m, now); },
          [&](const mutation::ReorderProperties& m) { return h::reorder_properties(db, m, now); },
          [&](const mutation::AddPropertyOption& m) { return h::add_property_option(db, m, now); },
          [&](const mutation::UpdatePropertyOption& m) { return h::update_property_option(db, m, now); },
          [&](const mutation::DeletePropertyOption& m) { return h::delete_property_option(db, m, now); },
          [&](const mutation::ReorderPropertyOptions& m) { return h::reorder_property_options(db, m, now); },
          [&](const mutation::EnsureMember& m) { return h::ensure_member(db, m, now); },
          [&](const mutation::SetMemberLifecycle& m) { return h::set_member_lifecycle(db, m, now); },
          [&](const mutation::SetCell& m) { return h::set_cell(db, m, now); },
          [&](const mutation::SetRelations& m) { return h::set_relations(db, m, now); },
          [&](const mutation::WriteMemberNote&) -> StructuredResult<AppliedMutation> {
            return invalid_message_error("member note writes are not applied by the domain mutation dispatcher");
          },
          [&](const mutation::SetGlobalScalar& m) { return h::set_global_scalar(db, m, now); },
          [&](const mutation::SetGlobalTags& m) { return h::set_global_tags(db, m, now); },
      },
      change);
}

StructuredResult<void> check_unique_ids(const std::vector<Uuid>& ids, std::string_view label) {
  // Sorting a copy leaves the caller's order alone and brings equal ids side by side: b, a, b
  // becomes a, b, b and the pair is found. An empty or single-entry list passes.
  std::vector<Uuid> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    return invalid_message_error(std::string(label) + " contains duplicate IDs");
  }
  return {};
}

}  // namespace quorex::folder_store::structured
