/*
 * Carries out commands that set up a structured folder and read or change its property
 * definitions, options and relation links. A command checks its input, reads the current schema or
 * folder identity, and hands the change to a writer in folder_store; a failed step ends it with
 * that error. Longer commands ask for workspace access again between steps instead of holding one
 * handle throughout. A two-way Relation is two definitions that name each other, so its commands
 * compare both sides before changing them and write in a chosen order. The shared pointers are
 * dereferenced without a check, so they must not be null.
 */
#include "commands/workspace_property_commands.h"

#include <algorithm>
#include <system_error>

#include "commands/folder_command.h"
#include "commands/workspace_store_commands.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured_location.h"
#include "folder_store/workspace_access/formula_property_update.h"
#include "folder_store/workspace_access/property_writers.h"
#include "folder_store/workspace_access/relation_target_reads.h"
#include "folder_store/workspace_access/relation_writers.h"
#include "folder_store/workspace_access/search_readers.h"
#include "folder_store/workspace_access/value_writers.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/workspace_schema.h"
#include "folder_store/workspace_health.h"
#include "platform/trash.h"
#include "workspace/computations/member_paths.h"
#include "workspace/computations/record_steps.h"

namespace quorex::commands {

// The preview is built from the list gathered in the first step alone; the store itself is not
// passed on to the second call.
Result<workspace::WorkspaceCleanupPreview> preview_missing_workspace_cleanup_cmd(
    std::shared_ptr<folder_store::FolderStore> store) {
  auto candidates = QX_TRY(folder_store::list_missing_workspaces(*store));
  return folder_store::preview_workspace_cleanup(candidates);
}

// The trash test works on the normalized path and runs before anything is created, so a refusal
// leaves the folder as it was. The schema is then loaded by the root path that the initialization
// reports, not by the text the caller typed, since the two may be spelled differently.
Result<workspace::WorkspaceSchema> init_workspace_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                      std::string path, std::optional<std::string> name,
                                                      std::uint64_t now_ms) {
  // The home trash has no trash folder's name, so it is asked for by its place.
  if (auto resolved = folder_store::resolve_folder_path(path);
      resolved && (folder_store::is_trash_path(resolved->normalized_path) ||
                   platform::is_in_home_trash(resolved->normalized_path))) {
    return fail("A folder in the system Trash cannot become a Workspace Folder");
  }
  auto made = QX_TRY(store_answer(folder_store::initialize_structured_folder(*store, path, std::move(name), now_ms)));
  return workspace::load_workspace_schema(*store, made.root_path);
}

// Only the identity is read, not the schema, so this answer does not depend on the property
// definitions being readable.
Result<std::string> get_workspace_id_cmd(std::string path, std::shared_ptr<folder_store::WorkspaceAccess> access) {
  auto descriptor = QX_TRY(folder_store::read_workspace_identity(*access, path));
  return std::move(descriptor.workspaceId);
}

Result<std::string> get_workspace_storage_mode_cmd(std::string path,
                                                   std::shared_ptr<folder_store::WorkspaceAccess> access) {
  auto descriptor = QX_TRY(folder_store::read_workspace_identity(*access, path));
  return std::move(descriptor.storageMode);
}

namespace {

// The path with links and relative steps resolved, as text; the path as given when it cannot be.
std::string canonical_or_given(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return path;
  return to_utf8_lossy(canonical.native());
}

// An absent context is a valid answer, not an error: it is serialized as well and tells the caller
// that the path belongs to no structured folder.
JsonText nav_context_reply(const std::optional<workspace::WorkspaceNavContext>& context) {
  json::Writer w;
  workspace::serialize_workspace_root_result(w, context);
  return JsonText{std::move(w).take()};
}

}  // namespace

// Tries two lookups in turn. The first resolves links and looks for an exact match among the known
// roots: if /link points to /w and /w is a root, the reply holds /w. When that finds nothing, the
// normalized path is looked up in the profile store, and a hit replies with that normalized path.
// Finding nothing in either gives an empty context; only a failed lookup gives an error.
Result<JsonText> resolve_workspace_nav_context_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                   std::string path) {
  using workspace::WorkspaceNavContext;
  const std::string canonical = canonical_or_given(path);
  auto roots = QX_TRY(store_answer(folder_store::list_structured_folder_paths(*store)));
  // Whole strings are compared, so a folder inside a root does not match here and goes on to the
  // second lookup.
  if (std::find(roots.begin(), roots.end(), canonical) != roots.end()) {
    return nav_context_reply(WorkspaceNavContext{canonical});
  }
  auto resolved = QX_TRY(store_answer(folder_store::resolve_folder_path(path)));
  auto located = QX_TRY(store_answer(folder_store::with_profile_store(*store, [&](folder_store::ProfileStore& profile) {
    return folder_store::locate_structured_folder(profile, resolved.normalized_path);
  })));
  if (!located) return nav_context_reply(std::nullopt);
  return nav_context_reply(WorkspaceNavContext{resolved.normalized_path});
}

namespace {

using folder_store::WorkspaceAccess;
using workspace::PropertyConfig;
using workspace::PropertyDef;
using workspace::PropertyType;
using workspace::RelationDirection;

// The change kind passed with writes to definitions and options. Writes to the links held by files
// pass kCatalog instead, so a new writer call should take the kind that fits what it changes.
constexpr auto kProperties = folder_store::WorkspaceChangeKind::Properties;

// An option given no colour is shown gray.
const workspace::OptionColor kGray{workspace::option_color::Theme{workspace::OptionThemeColor::Gray}};

// Access is a Result because it can be refused. Commands call this again before a later step so
// that a refusal arising in the meantime stops them there, rather than letting them go on with an
// older handle.
Result<std::shared_ptr<WorkspaceAccess>> ready(const folder_store::FolderStore& store) {
  return folder_store::require_workspace_access(store);
}

// A missing config, or a config without a direction, counts as not two-way. Callers may
// dereference the config after a true answer, as change_two_way_relation_cmd does.
bool is_two_way(const std::optional<PropertyConfig>& config) {
  return config && config->relationDirection == RelationDirection::TwoWay;
}

// Returns a copy, so the result stays valid whatever happens to the list. The text in missing is
// put directly before the id, so it must bring its own separator: "Property was not found: " and
// p1 give "Property was not found: p1".
Result<PropertyDef> find_property(const std::vector<PropertyDef>& properties, std::string_view id,
                                  std::string_view missing) {
  auto found = std::find_if(properties.begin(), properties.end(), [&](const PropertyDef& def) { return def.id == id; });
  if (found == properties.end()) return fail(std::string(missing) + std::string(id));
  return *found;
}

// "Delete or reassign dependent Rollups first: A, B", or nothing when no rollup reads through
// the relation `relation_id`.
Status refuse_dependent_rollups(const std::vector<PropertyDef>& properties, std::string_view relation_id) {
  const auto dependents = workspace::dependent_rollup_names(properties, relation_id);
  if (dependents.empty()) return {};
  std::string names;
  for (const std::string& name : dependents) names += (names.empty() ? "" : ", ") + name;
  return fail("Delete or reassign dependent Rollups first: " + names);
}

// A Relation's target and pairing may change only through the pair commands.
Status check_relation_config_change(const PropertyDef& stored, const PropertyConfig& next) {
  const PropertyConfig before = stored.config.value_or(PropertyConfig{});
  const bool target_changed = before.targetWorkspaceId != next.targetWorkspaceId ||
                              before.targetCollection != next.targetCollection;
  if (target_changed) return fail("A Relation Property target cannot be changed after creation");
  if (before.relationDirection != next.relationDirection || before.relationPairId != next.relationPairId ||
      before.relationCounterpartPropertyId != next.relationCounterpartPropertyId ||
      before.relationCounterpartWorkspaceId != next.relationCounterpartWorkspaceId) {
    return fail("Relation direction changes require the paired lifecycle command");
  }
  return {};
}

}  // namespace

// A two-way Relation is turned away before access is even asked for, because creating one side
// alone would leave a definition whose counterpart does not exist. The rollup configuration is
// checked before the writer runs, so a rejected config creates nothing.
Result<PropertyDef> create_property_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path,
                                        std::string name, std::string display_name, PropertyType property_type,
                                        std::optional<PropertyConfig> config, std::optional<std::string> property_id) {
  if (property_type == PropertyType::Relation && is_two_way(config)) {
    return fail("Two-way Relations must be created through the paired Relation command");
  }
  auto access = QX_TRY(ready(*store));
  QX_TRY_VOID(folder_store::check_rollup_configuration(*access, workspace_path, property_type, config));
  access = QX_TRY(ready(*store));
  return folder_store::create_property_writer(*access, workspace_path, kProperties, property_id, name, display_name,
                                              property_type, config);
}

// The schema is read only when a config is given; a change of name or icon alone goes straight to
// the writer. With a config, the stored definition supplies the type, since the caller sends none,
// and that type decides which checks apply.
Status update_property_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path,
                           std::string property_id, std::optional<std::string> display_name,
                           folder_store::IconChange icon, std::optional<PropertyConfig> config) {
  auto access = QX_TRY(ready(*store));
  if (config) {
    const auto properties = QX_TRY(folder_store::read_workspace_schema(*access, workspace_path));
    const PropertyDef stored = QX_TRY(find_property(properties, property_id, "Property was not found: "));
    if (stored.type == PropertyType::Relation) QX_TRY_VOID(check_relation_config_change(stored, *config));
    // Formula configs go through update_formula_property_cmd, which also reports whether the
    // change was semantic. The name or icon of a formula can still be changed here, as long as no
    // config comes with it.
    if (stored.type == PropertyType::Formula) {
      return fail("Formula configuration updates must use update_formula_property_cmd");
    }
    access = QX_TRY(ready(*store));
    QX_TRY_VOID(folder_store::check_rollup_configuration(*access, workspace_path, stored.type, config));
    access = QX_TRY(ready(*store));
  }
  return folder_store::update_property_writer(*access, workspace_path, kProperties, property_id, display_name, icon,
                                              config, *store);
}

// Deletes one definition on its own. A two-way Relation is refused because its other side would
// keep pointing at a property that is gone; change_two_way_relation_cmd takes the caller's choice
// of which side stays. Dependent rollups also block the deletion, and both checks run before the
// writer is called.
Status delete_property_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path,
                           std::string property_id) {
  auto access = QX_TRY(ready(*store));
  const auto properties = QX_TRY(folder_store::read_workspace_schema(*access, workspace_path));
  const PropertyDef stored = QX_TRY(find_property(properties, property_id, "Property was not found: "));
  if (is_two_way(stored.config)) return fail("Two-way Relation Properties require an explicit pair deletion choice");
  QX_TRY_VOID(refuse_dependent_rollups(properties, property_id));
  access = QX_TRY(ready(*store));
  return folder_store::delete_property_writer(*access, workspace_path, kProperties, property_id);
}

// The ids are handed on as they come; whether the list is complete or holds duplicates is not
// examined here.
Status reorder_properties_cmd(std::string workspace_path, std::vector<std::string> property_ids,
                              std::shared_ptr<WorkspaceAccess> access) {
  return folder_store::reorder_properties_writer(*access, workspace_path, kProperties, property_ids);
}

Result<std::vector<PropertyDef>> get_properties_cmd(std::string workspace_path, std::shared_ptr<WorkspaceAccess> access) {
  return folder_store::read_workspace_schema(*access, workspace_path);
}

Result<workspace::PropertyOption> add_property_option_cmd(std::string workspace_path, std::string property_id,
                                                          std::string value, std::optional<workspace::OptionColor> color,
                                                          std::optional<std::string> option_id,
                                                          std::optional<std::string> icon,
                                                          std::shared_ptr<WorkspaceAccess> access) {
  return folder_store::add_property_option_writer(*access, workspace_path, kProperties, property_id, value,
                                                  color.value_or(kGray), option_id, icon);
}

// A missing colour is passed on as gray, not as a wish to keep the present one. A caller that
// changes only the text must send the current colour along with it.
Status update_property_option_cmd(std::string workspace_path, std::string option_id, std::string value,
                                  std::optional<workspace::OptionColor> color, std::optional<std::string> icon,
                                  std::shared_ptr<WorkspaceAccess> access) {
  return folder_store::update_property_option_writer(*access, workspace_path, kProperties, option_id, value,
                                                     color.value_or(kGray), icon);
}

Status delete_property_option_cmd(std::string workspace_path, std::string option_id,
                                  std::shared_ptr<WorkspaceAccess> access) {
  return folder_store::delete_property_option_writer(*access, workspace_path, kProperties, option_id);
}

Status reorder_property_options_cmd(std::string workspace_path, std::string property_id,
                                    std::vector<std::string> option_ids, std::shared_ptr<WorkspaceAccess> access) {
  return folder_store::reorder_property_options_writer(*access, workspace_path, kProperties, property_id, option_ids);
}

// The answer says whether the formula's meaning changed, as the schema update reports it. Both
// possible replies are fixed JSON texts, so nothing in them needs escaping. The update takes the
// id, configs, name and icon as one positional group, so their order must match the fields of that
// type.
Result<JsonText> update_formula_property_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                             std::string workspace_path, std::string property_id,
                                             std::optional<std::string> display_name, folder_store::IconChange icon,
                                             formula::FormulaConfigMap formula_configs) {
  auto access = QX_TRY(ready(*store));
  const bool changed = QX_TRY(folder_store::update_formula_property_schema(
      *access, workspace_path, *store,
      {std::move(property_id), std::move(formula_configs), std::move(display_name), std::move(icon)}));
  return JsonText{changed ? R"({"semanticChanged":true})" : R"({"semanticChanged":false})"};
}

namespace {

using workspace::RelationTarget;
using workspace::WorkspaceCellDelta;
using workspace::WorkspaceDescriptor;

// The change kind for writes to the relation links of files, as opposed to kProperties for
// definitions.
constexpr auto kCatalog = folder_store::WorkspaceChangeKind::Catalog;

// The pending deltas of the formulas that read the changed cell, merged in.
void add_dependents(std::vector<WorkspaceCellDelta>& into, const WorkspaceDescriptor& descriptor,
                    const std::vector<PropertyDef>& properties, const WorkspaceCellDelta& changed) {
  merge_cell_deltas(into, collect_pending_formula_deltas(descriptor, properties, changed.fileId, changed.filePath,
                                                         changed.propertyId, changed.mutationVersion));
}

// Three answers: true for a directory, false for anything else that exists, and absent when the
// path is missing or cannot be examined. status follows links, so a link to a directory gives
// true.
std::optional<bool> directory_flag(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  return std::filesystem::is_directory(status);
}

// The target's workspace id from its folder when it names none; `isDir` from the disk when
// unknown. What cannot be found stays absent.
RelationTarget complete_relation_target(WorkspaceAccess& access, RelationTarget target) {
  if (!target.targetWorkspaceId || target.targetWorkspaceId->empty()) {
    auto descriptor = folder_store::read_workspace_descriptor(access, target.workspacePath);
    target.targetWorkspaceId = descriptor ? std::optional<std::string>(descriptor->workspaceId) : std::nullopt;
  }
  if (!target.isDir) {
    // A relative file path is taken from the target's workspace folder: notes/a.md in /w is looked
    // up as /w/notes/a.md. An absolute path is used as it stands.
    const std::filesystem::path file(target.filePath);
    target.isDir = directory_flag(file.is_absolute() ? file : std::filesystem::path(target.workspacePath) / file);
  }
  return target;
}

// Returns a reference into def, or to one shared empty config when there is none, so fields can be
// read without testing the config first. The reference lives no longer than def, so do not pass a
// temporary.
const PropertyConfig& config_of(const PropertyDef& def) {
  static const PropertyConfig kNone;
  return def.config ? *def.config : kNone;
}

// The counterpart of a two-way Relation found and checked against it.
struct CheckedPair {
  WorkspaceDescriptor counterpart_workspace;
  std::vector<PropertyDef> counterpart_properties;
  PropertyDef counterpart;
};

// Makes sure the pairing fields are present, then loads the folder and the definition they name.
// It does not look at whether the counterpart points back; set_file_relations_cmd compares that
// itself before it writes.
Result<CheckedPair> check_counterpart_for_values(WorkspaceAccess& access, const PropertyDef& property) {
  const PropertyConfig& config = config_of(property);
  if (!config.relationPairId) return fail("Two-way Relation is missing its pair ID");
  if (!config.relationCounterpartPropertyId) return fail("Two-way Relation is missing its counterpart Property");
  if (!config.relationCounterpartWorkspaceId) {
    return fail("Two-way Relation is missing its counterpart Workspace Folder");
  }
  if (!config.targetCollection) return fail("Two-way Relation has no target Workspace Folder");
  CheckedPair pair;
  pair.counterpart_workspace = QX_TRY(folder_store::read_workspace_descriptor(access, *config.targetCollection));
  // The folder is found by its path but recognised by its id. If a different workspace now lies at
  // that path, the ids differ and the links are not written into it.
  if (pair.counterpart_workspace.workspaceId != *config.relationCounterpartWorkspaceId) {
    return fail("Two-way Relation counterpart Workspace Folder is unavailable");
  }
  pair.counterpart_properties =
      QX_TRY(folder_store::read_workspace_schema(access, pair.counterpart_workspace.rootPath));
  auto found = std::find_if(pair.counterpart_properties.begin(), pair.counterpart_properties.end(),
                            [&](const PropertyDef& def) { return def.id == *config.relationCounterpartPropertyId; });
  if (found == pair.counterpart_properties.end()) return fail("Two-way Relation counterpart Property is unavailable");
  pair.counterpart = *found;
  return pair;
}

}  // namespace

// Replaces the links of one file in one Relation. A one-way Relation needs a single write in the
// source folder. A two-way one first has its counterpart and each target checked, then both sides
// are written through one call. The result holds the changed cell, and its dependent deltas hold
// the formulas affected and, for a pair, the counterpart cells too.
Result<workspace::WorkspaceMutationResult> set_file_relations_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                  std::string workspace_path, std::string file_path,
                                                                  std::string filename, std::string property_id,
                                                                  std::vector<RelationTarget> targets) {
  auto access = QX_TRY(ready(*store));
  const auto properties = QX_TRY(folder_store::read_workspace_schema(*access, workspace_path));
  access = QX_TRY(ready(*store));
  const WorkspaceDescriptor source = QX_TRY(folder_store::read_workspace_descriptor(*access, workspace_path));
  QX_TRY_VOID(workspace::require_inside_workspace_root(source, file_path));
  const PropertyDef property = QX_TRY(find_property(properties, property_id, "Relation Property was not found: "));
  if (property.type != PropertyType::Relation) return fail("Only Relation Properties accept relation targets");
  const bool two_way = is_two_way(property.config);
  std::vector<RelationTarget> previous;
  // The pair write needs the old links next to the new ones to tell what was added and what was
  // removed, so they must be read before anything changes. With old links a, b and new links b, c,
  // a loses its link back and c gains one. A one-way write does not take the old list.
  if (two_way) {
    access = QX_TRY(ready(*store));
    previous = QX_TRY(folder_store::file_relations_reader(*access, workspace_path, file_path, property_id));
  }
  // This has to come before the two-way checks below, which compare each target's workspace id and
  // would refuse one that was left blank.
  for (RelationTarget& target : targets) {
    access = QX_TRY(ready(*store));
    target = complete_relation_target(*access, std::move(target));
  }
  // What the picker showed may be stale: each link is stored under its member's name now.
  access = QX_TRY(ready(*store));
  folder_store::name_relation_targets_now(*access, targets);

  if (!two_way) {
    access = QX_TRY(ready(*store));
    auto result = QX_TRY(folder_store::set_file_relations_writer(*access, workspace_path, kCatalog, file_path, filename,
                                                                 property_id, targets));
    add_dependents(result.dependentDeltas, source, properties, result.cell);
    access = QX_TRY(ready(*store));
    folder_store::name_relation_targets_now(*access, result);
    return result;
  }

  access = QX_TRY(ready(*store));
  auto checked = QX_TRY(check_counterpart_for_values(*access, property));
  const PropertyConfig& config = config_of(property);
  if (!checked.counterpart.config) return fail("Two-way Relation counterpart configuration is missing");
  const PropertyConfig& other = *checked.counterpart.config;
  // Each side must name the other. If p1 in W1 names p2 in W2 under pair X, then p2 must be a
  // two-way Relation under X that names p1 in W1. Any difference stops the command before the
  // write, so links are not put into an unrelated property.
  if (checked.counterpart.type != PropertyType::Relation || other.relationDirection != RelationDirection::TwoWay ||
      other.relationPairId != config.relationPairId || other.relationCounterpartPropertyId != property_id ||
      other.relationCounterpartWorkspaceId != source.workspaceId) {
    return fail("Two-way Relation counterpart does not match this Property");
  }
  access = QX_TRY(ready(*store));
  const RelationTarget source_target =
      QX_TRY(folder_store::relation_source_target_reader(*access, workspace_path, file_path, filename));
  const std::string& counterpart_id = checked.counterpart_workspace.workspaceId;
  // With no targets the loop does nothing and the write goes on with an empty list, which is how
  // the links are cleared. File ids are compared only when both sides lie in the same workspace,
  // since a self-link is possible only there.
  for (const RelationTarget& target : targets) {
    if (target.targetWorkspaceId != counterpart_id) {
      return fail("Two-way Relation target belongs to another Workspace Folder");
    }
    if (counterpart_id == source.workspaceId && target.fileId == source_target.fileId) {
      return fail("A Two-way Relation cannot relate a Member to itself");
    }
  }

  access = QX_TRY(ready(*store));
  // The fields are given by position, and many of them are plain strings, so a swapped pair would
  // still compile. Keep the source side first, then the counterpart's root and property id, then
  // the source file as the counterpart will link to it.
  const folder_store::TwoWayRelationChange change{workspace_path, file_path, filename, property_id,
                                                  checked.counterpart_workspace.rootPath,
                                                  checked.counterpart.id, source_target};
  auto written = QX_TRY(folder_store::set_two_way_file_relations(*access, change, previous, targets));
  access = QX_TRY(ready(*store));
  // The cell is read back after the write, so the answer shows what is stored and not what was
  // asked for.
  auto answer = QX_TRY(folder_store::relation_cell_delta_reader(*access, workspace_path, file_path, property_id));
  for (const auto& counterpart : written.counterparts) answer.dependentDeltas.push_back(counterpart.cell);
  // Runs over the written result rather than over the answer's deltas, because add_dependents can
  // grow that vector and so invalidate a loop over it. Counterpart formulas are looked up in the
  // counterpart's schema; the source's own formulas follow after the loop.
  for (const auto& counterpart : written.counterparts) {
    add_dependents(answer.dependentDeltas, checked.counterpart_workspace, checked.counterpart_properties,
                   counterpart.cell);
  }
  add_dependents(answer.dependentDeltas, source, properties, answer.cell);
  access = QX_TRY(ready(*store));
  folder_store::name_relation_targets_now(*access, answer);
  return answer;
}

// The file path must lie inside the workspace root; this is checked before any links are read.
Result<std::vector<RelationTarget>> get_file_relations_cmd(std::string workspace_path, std::string file_path,
                                                           std::string property_id,
                                                           std::shared_ptr<WorkspaceAccess> access) {
  const WorkspaceDescriptor descriptor = QX_TRY(folder_store::read_workspace_descriptor(*access, workspace_path));
  QX_TRY_VOID(workspace::require_inside_workspace_root(descriptor, file_path));
  return folder_store::file_relations_reader(*access, workspace_path, file_path, property_id);
}

Result<JsonText> get_all_file_relations_cmd(std::string workspace_path, std::shared_ptr<WorkspaceAccess> access) {
  auto relations = QX_TRY(folder_store::all_file_relations_reader(*access, workspace_path));
  return JsonText{QX_TRY(json::to_json(relations))};
}

namespace {

// A name made only of white space becomes empty, so the callers' test for an empty name refuses it
// too.
std::string trimmed(std::string_view text) { return std::string(trim_unicode_space(text)); }

std::string fresh_id() { return Uuid::random_v4().to_string(); }

PropertyConfig relation_config(const WorkspaceDescriptor& target, RelationDirection direction) {
  PropertyConfig config;
  config.targetCollection = target.rootPath;
  config.targetWorkspaceId = target.workspaceId;
  config.relationDirection = direction;
  return config;
}

// target is the folder on the other side as seen from the property being defined. For the
// counterpart, that is the source folder. The target id and the counterpart workspace id are thus
// the same value, and later checks compare them with the folder actually found.
PropertyConfig paired_config(const WorkspaceDescriptor& target, const std::string& pair_id,
                             const std::string& counterpart_property_id) {
  PropertyConfig config = relation_config(target, RelationDirection::TwoWay);
  config.relationPairId = pair_id;
  config.relationCounterpartPropertyId = counterpart_property_id;
  config.relationCounterpartWorkspaceId = target.workspaceId;
  return config;
}

// Drops the pairing but keeps the target fields, so the relation still points at the same folder.
// It changes a copy, which lets keep_one_side hold on to the original config for putting it back.
PropertyConfig one_way_form(PropertyConfig config) {
  config.relationPairId.reset();
  config.relationCounterpartPropertyId.reset();
  config.relationCounterpartWorkspaceId.reset();
  config.relationDirection = RelationDirection::OneWay;
  return config;
}

PropertyDef with_config(PropertyDef def, PropertyConfig config) {
  def.config = std::move(config);
  return def;
}

// Makes `kept` (in `kept_root`) one-way, then deletes `gone_id` in `gone_root`; when the
// deletion fails the kept side's definition is put back (that repair's outcome is not told).
Result<PropertyDef> keep_one_side(const folder_store::FolderStore& store, const std::string& kept_root,
                                  const PropertyDef& kept, const std::string& gone_root, const std::string& gone_id) {
  const PropertyConfig single = one_way_form(*kept.config);
  auto access = QX_TRY(ready(store));
  QX_TRY_VOID(folder_store::replace_property_definition_writer(*access, kept_root, kProperties, kept.id, single));
  access = QX_TRY(ready(store));
  auto removed = folder_store::delete_property_writer(*access, gone_root, kProperties, gone_id);
  if (!removed) {
    (void)folder_store::replace_property_definition_writer(*access, kept_root, kProperties, kept.id, *kept.config);
    return fail(std::move(removed).error());
  }
  return with_config(kept, single);
}

}  // namespace

// For a one-way Relation the counterpart name is ignored and the last two fields of the result
// stay absent. A two-way one needs both names, and they are checked before either definition is
// written.
Result<workspace::RelationPropertyCreateResult> create_relation_property_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path, std::string target_workspace_path,
    std::string display_name, std::optional<std::string> counterpart_display_name, RelationDirection direction) {
  const std::string name = trimmed(display_name);
  if (name.empty()) return fail("Relation Property name is required");
  auto access = QX_TRY(ready(*store));
  const WorkspaceDescriptor source = QX_TRY(folder_store::read_workspace_descriptor(*access, workspace_path));
  access = QX_TRY(ready(*store));
  const WorkspaceDescriptor target = QX_TRY(folder_store::read_workspace_descriptor(*access, target_workspace_path));
  if (direction == RelationDirection::OneWay) {
    access = QX_TRY(ready(*store));
    auto created = QX_TRY(folder_store::create_relation_property_writer(
        *access, workspace_path, kProperties, relation_config(target, RelationDirection::OneWay), name));
    return workspace::RelationPropertyCreateResult{std::move(created), std::nullopt, std::nullopt};
  }
  const std::string counterpart_name = trimmed(counterpart_display_name.value_or(""));
  if (counterpart_name.empty()) return fail("Counterpart Relation Property name is required");
  // All three ids are made in advance because each definition has to name the other before both
  // exist. The counterpart is written with id C and names S; the source is then written with id S
  // and names C; both carry the same pair id.
  const std::string pair_id = fresh_id();
  const std::string source_id = fresh_id();
  const std::string counterpart_id = fresh_id();
  access = QX_TRY(ready(*store));
  auto counterpart = QX_TRY(folder_store::create_relation_counterpart_writer(
      *access, target.rootPath, kProperties, counterpart_id, counterpart_name, paired_config(source, pair_id, source_id)));
  access = QX_TRY(ready(*store));
  auto created = folder_store::create_relation_counterpart_writer(*access, source.rootPath, kProperties, source_id, name,
                                                                  paired_config(target, pair_id, counterpart_id));
  if (!created) {
    access = QX_TRY(ready(*store));
    auto removed = folder_store::delete_property_writer(*access, target.rootPath, kProperties, counterpart_id);
    // Both errors are reported when the cleanup fails too, since the counterpart may then still be
    // there: errors X and Y give "X; counterpart cleanup also failed: Y".
    if (!removed) return fail(created.error() + "; counterpart cleanup also failed: " + removed.error());
    return fail(std::move(created).error());
  }
  return workspace::RelationPropertyCreateResult{std::move(*created), std::move(counterpart), target.workspaceId};
}

// Gives an existing one-way Relation a counterpart and keeps its links. The counterpart is created
// first, the present links are then filled in on its side, and only after that is the source
// marked two-way. Until that last write the source definition is still one-way.
Result<workspace::RelationPairLifecycleResult> convert_relation_to_two_way_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path, std::string property_id,
    std::string counterpart_display_name) {
  const std::string counterpart_name = trimmed(counterpart_display_name);
  if (counterpart_name.empty()) return fail("Counterpart Relation Property name is required");
  auto access = QX_TRY(ready(*store));
  const WorkspaceDescriptor source = QX_TRY(folder_store::read_workspace_descriptor(*access, workspace_path));
  access = QX_TRY(ready(*store));
  const auto properties = QX_TRY(folder_store::read_workspace_schema(*access, workspace_path));
  const PropertyDef property = QX_TRY(find_property(properties, property_id, "Relation Property was not found: "));
  if (property.type != PropertyType::Relation) return fail("Only a Relation Property can become two-way");
  if (!property.config) return fail("Relation Property has no target Workspace Folder");
  if (is_two_way(property.config)) return fail("Relation Property is already two-way");
  if (!property.config->targetCollection) return fail("Relation Property has no target Workspace Folder");
  access = QX_TRY(ready(*store));
  const WorkspaceDescriptor target =
      QX_TRY(folder_store::read_workspace_descriptor(*access, *property.config->targetCollection));
  // A stored target id must match the folder found at the target path. A Relation stored without
  // an id passes and receives one in the final config.
  if (property.config->targetWorkspaceId && *property.config->targetWorkspaceId != target.workspaceId) {
    return fail("Relation target Workspace Folder identity does not match");
  }

  const std::string pair_id = fresh_id();
  const std::string counterpart_id = fresh_id();
  access = QX_TRY(ready(*store));
  auto counterpart = QX_TRY(folder_store::create_relation_counterpart_writer(
      *access, target.rootPath, kProperties, counterpart_id, counterpart_name,
      paired_config(source, pair_id, property_id)));
  // Every later failure takes the counterpart away again; the source is rewritten last.
  auto undone = [&](std::string error) -> Result<workspace::RelationPairLifecycleResult> {
    if (auto again = ready(*store)) {
      (void)folder_store::delete_property_writer(**again, target.rootPath, kProperties, counterpart_id);
    }
    return fail(std::move(error));
  };
  auto gate = ready(*store);
  if (!gate) return fail(std::move(gate).error());
  auto groups = folder_store::read_relation_values(**gate, workspace_path, property_id);
  if (!groups) return undone(std::move(groups).error());
  // Two-way Relations do not allow a member to link to itself, as set_file_relations_cmd also
  // enforces. If file f1 links to f1 and f2, the first link is enough to refuse. Between two
  // different workspaces no self-link can occur, so the scan is skipped.
  if (source.workspaceId == target.workspaceId) {
    for (const auto& group : *groups) {
      for (const RelationTarget& linked : group.targets) {
        if (linked.fileId == group.file_id) return undone("Remove self-links before converting this Relation to two-way");
      }
    }
  }
  // Each group is one source file with the files it links to. The writer gets that file as the
  // link to record in the counterpart property: if f1 links to a and b, both a and b are to link
  // back to f1. A Relation without links has no groups and goes straight to the final write.
  for (const auto& group : *groups) {
    const std::filesystem::path file = std::filesystem::path(source.rootPath) / group.path;
    const RelationTarget source_file{source.rootPath, source.workspaceId, group.file_id, file.native(), group.filename,
                                     directory_flag(file)};
    gate = ready(*store);
    if (!gate) return fail(std::move(gate).error());
    auto filled = folder_store::backfill_reciprocal_relations_writer(**gate, target.rootPath, kCatalog, counterpart_id,
                                                                     source_file, group.targets);
    if (!filled) return undone(std::move(filled).error());
  }
  // Starts from the stored config instead of calling paired_config, so that settings unrelated to
  // the pairing survive the conversion.
  PropertyConfig config = *property.config;
  config.targetCollection = target.rootPath;
  config.targetWorkspaceId = target.workspaceId;
  config.relationCounterpartWorkspaceId = target.workspaceId;
  config.relationPairId = pair_id;
  config.relationCounterpartPropertyId = counterpart_id;
  config.relationDirection = RelationDirection::TwoWay;
  gate = ready(*store);
  if (!gate) return fail(std::move(gate).error());
  auto replaced =
      folder_store::replace_property_definition_writer(**gate, workspace_path, kProperties, property_id, config);
  if (!replaced) return undone(std::move(replaced).error());
  // The last field lists the workspaces affected. When a Relation points into its own folder, the
  // same id appears twice.
  return workspace::RelationPairLifecycleResult{with_config(property, std::move(config)), std::move(counterpart),
                                                {source.workspaceId, target.workspaceId}};
}

// Ends a pairing. keep says which side lives on: "this" keeps the source and "counterpart" the
// other side, in either case as a one-way Relation, while "none" deletes both. The word is checked
// first, so an unknown choice reads and changes nothing. In the result, a side that was deleted is
// absent.
Result<workspace::RelationPairLifecycleResult> change_two_way_relation_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path, std::string property_id,
    std::string keep) {
  if (keep != "this" && keep != "counterpart" && keep != "none") {
    return fail("Unknown Two-way Relation lifecycle choice");
  }
  auto access = QX_TRY(ready(*store));
  const WorkspaceDescriptor source = QX_TRY(folder_store::read_workspace_descriptor(*access, workspace_path));
  access = QX_TRY(ready(*store));
  const auto properties = QX_TRY(folder_store::read_workspace_schema(*access, workspace_path));
  const PropertyDef property = QX_TRY(find_property(properties, property_id, "Relation Property was not found: "));
  if (!is_two_way(property.config)) return fail("Relation Property is not two-way");
  const PropertyConfig& config = *property.config;
  if (!config.relationCounterpartPropertyId) return fail("Two-way Relation has no counterpart Property");
  if (!config.targetCollection) return fail("Two-way Relation has no target Workspace Folder");
  access = QX_TRY(ready(*store));
  const WorkspaceDescriptor other_workspace =
      QX_TRY(folder_store::read_workspace_descriptor(*access, *config.targetCollection));
  access = QX_TRY(ready(*store));
  const auto other_properties = QX_TRY(folder_store::read_workspace_schema(*access, other_workspace.rootPath));
  auto found = std::find_if(other_properties.begin(), other_properties.end(),
                            [&](const PropertyDef& def) { return def.id == *config.relationCounterpartPropertyId; });
  const std::vector<std::string> affected{source.workspaceId, other_workspace.workspaceId};

  if (found == other_properties.end()) {
    // An orphaned side: its counterpart is gone (a pair change or creation failed half way).
    // It can still become one-way or be deleted; there is no counterpart to keep.
    if (keep == "counterpart") return fail("Two-way Relation counterpart Property is unavailable");
    // Rollups matter only when the property is deleted. One that becomes one-way still exists
    // under the same id, so they can go on reading through it.
    if (keep == "none") QX_TRY_VOID(refuse_dependent_rollups(properties, property_id));
    access = QX_TRY(ready(*store));
    if (keep == "this") {
      const PropertyConfig single = one_way_form(config);
      QX_TRY_VOID(
          folder_store::replace_property_definition_writer(*access, workspace_path, kProperties, property_id, single));
      return workspace::RelationPairLifecycleResult{with_config(property, single), std::nullopt, affected};
    }
    QX_TRY_VOID(folder_store::delete_property_writer(*access, workspace_path, kProperties, property_id));
    return workspace::RelationPairLifecycleResult{std::nullopt, std::nullopt, affected};
  }

  const PropertyDef counterpart = *found;
  if (!counterpart.config) return fail("Two-way Relation counterpart configuration is missing");
  const PropertyConfig& other = *counterpart.config;
  if (!other.relationCounterpartWorkspaceId) return fail("Two-way Relation counterpart Workspace Folder is missing");
  // The same two-sided comparison as for setting links, made here because the counterpart is about
  // to be deleted or rewritten. A property that does not point back to this one must not be
  // touched.
  if (config.relationCounterpartWorkspaceId != other_workspace.workspaceId ||
      counterpart.type != PropertyType::Relation || other.relationDirection != RelationDirection::TwoWay ||
      other.relationPairId != config.relationPairId || other.relationCounterpartPropertyId != property_id ||
      *other.relationCounterpartWorkspaceId != source.workspaceId) {
    return fail("Two-way Relation counterpart does not match this Property");
  }
  // A side is checked when it will be deleted: "this" checks the counterpart, "counterpart" checks
  // the source, and "none" checks both. Each check uses the schema of its own folder, and both
  // finish before the first write.
  if (keep != "this") QX_TRY_VOID(refuse_dependent_rollups(properties, property_id));
  if (keep != "counterpart") QX_TRY_VOID(refuse_dependent_rollups(other_properties, counterpart.id));

  const std::string& other_root = other_workspace.rootPath;
  if (keep == "this") {
    auto kept = QX_TRY(keep_one_side(*store, workspace_path, property, other_root, counterpart.id));
    return workspace::RelationPairLifecycleResult{std::move(kept), std::nullopt, affected};
  }
  if (keep == "counterpart") {
    // The arguments are swapped compared with the branch above: the counterpart is now the side
    // that is kept, and the source property is deleted.
    auto kept = QX_TRY(keep_one_side(*store, other_root, counterpart, workspace_path, property_id));
    return workspace::RelationPairLifecycleResult{std::nullopt, std::move(kept), affected};
  }
  // If the second deletion fails, the source is left without its counterpart. The command can then
  // be called again, and the branch for an orphaned side can delete the source or make it one-way.
  access = QX_TRY(ready(*store));
  QX_TRY_VOID(folder_store::delete_property_writer(*access, other_root, kProperties, counterpart.id));
  access = QX_TRY(ready(*store));
  QX_TRY_VOID(folder_store::delete_property_writer(*access, workspace_path, kProperties, property_id));
  return workspace::RelationPairLifecycleResult{std::nullopt, std::nullopt, affected};
}

}  // namespace quorex::commands
