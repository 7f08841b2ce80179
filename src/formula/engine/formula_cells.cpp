#include "formula/engine/formula_cells.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include "formula/engine/collection_steps.h"
#include "formula/json_forms.h"

namespace quorex::formula {

using workspace::PropertyDef;
using workspace::PropertyType;
using workspace::PropertyValue;
using workspace::WorkspaceCellKey;
using PropertyIndex = std::map<std::string, const PropertyDef*>;

namespace {

// The first property of each id, as a lookup by id takes it.
PropertyIndex index_properties(const std::vector<PropertyDef>& properties, bool formulas_only) {
  PropertyIndex index;
  for (const auto& p : properties) {
    if (formulas_only && p.type != PropertyType::Formula) continue;
    index.emplace(p.id, &p);
  }
  return index;
}

const FormulaDefinition* definition_of(const PropertyDef& p) {
  return p.config && p.config->formula ? &*p.config->formula : nullptr;
}

void collect_from(const std::string& file_id, const std::string& property_id, std::size_t depth,
                  const PropertyIndex& formulas, const PropertyIndex& all, std::set<std::string>& visiting,
                  std::set<WorkspaceCellKey, CellKeyLess>& out) {
  if (depth > kFormulaDependencyDepthLimit) return;
  if (!visiting.insert(property_id).second) return;
  if (auto it = formulas.find(property_id); it != formulas.end()) {
    if (const FormulaDefinition* def = definition_of(*it->second)) {
      for (const auto& dep : def->dependencies) {
        if (formulas.contains(dep)) {
          collect_from(file_id, dep, depth + 1, formulas, all, visiting, out);
        } else if (all.contains(dep)) {
          out.insert({file_id, dep});
        }
      }
    }
  }
  visiting.erase(property_id);
}

FormulaEvaluationResult error_result(const FormulaError& error) { return formula_error_result(error); }

void move_result_into(FormulaEvaluationResult&& result, PropertyValue& out);

// The bytes a result costs to keep or copy.
FormulaCheck charge_result(FormulaConstructionBudget& budget, const FormulaEvaluationResult& result) {
  if (const auto* ready = std::get_if<evaluation::Ready>(&result)) {
    QX_TRY_VOID(charge_value_memory(budget, ready->value));
    bool fits = charge_fits(budget, saturating_mul(24, ready->dependencies.size()));
    for (const auto& dep : ready->dependencies) fits = fits && charge_fits(budget, dep.size());
    if (!fits) return construction_memory_refused(budget);
  } else if (const auto* error = std::get_if<evaluation::Error>(&result)) {
    QX_TRY_VOID(charge_construction_memory(budget, error->code.size()));
    QX_TRY_VOID(charge_construction_memory(budget, error->message.size()));
    QX_TRY_VOID(charge_construction_memory(budget, saturating_mul(96, error->diagnostics.size())));
    for (const auto& d : error->diagnostics) {
      QX_TRY_VOID(charge_construction_memory(budget, d.code.size()));
      QX_TRY_VOID(charge_construction_memory(budget, d.message.size()));
      if (d.suggestion) QX_TRY_VOID(charge_construction_memory(budget, d.suggestion->size()));
    }
  }
  return {};
}

// A value without a list or rich text spans, whose JSON (every byte escaped at most six
// bytes wide, and its few keys) cannot reach the output limit, is not measured.
bool fits_output_limit(const FormulaValue& value) {
  constexpr std::size_t kScalarJson = 128;
  if (const auto* text = std::get_if<value::Text>(&value)) {
    if (text->spans.empty() && text->value.size() <= (kFormulaOutputLimit - kScalarJson) / 6) return true;
  } else if (!std::holds_alternative<value::List>(value)) {
    return true;
  }
  return measure_json(value, kFormulaOutputLimit).has_value();
}

FormulaError failed_dependency(const PropertyDef& dependency, const evaluation::Error& error) {
  return formula_errors::dependency_failed(dependency.displayName, error);
}

}  // namespace

std::vector<WorkspaceCellKey> collect_formula_dependency_cells(const std::vector<PropertyDef>& properties,
                                                               const std::vector<WorkspaceCellKey>& requested) {
  PropertyIndex formulas = index_properties(properties, true);
  PropertyIndex all = index_properties(properties, false);
  std::set<WorkspaceCellKey, CellKeyLess> out;
  for (const auto& cell : requested) {
    if (!formulas.contains(cell.propertyId)) continue;
    std::set<std::string> visiting;
    collect_from(cell.fileId, cell.propertyId, 1, formulas, all, visiting, out);
  }
  return {out.begin(), out.end()};
}

std::int64_t formula_clock_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

namespace {

// `evaluate` takes the context and gives the tree's value.
template <class Evaluate>
FormulaEvaluationResult evaluate_property(const FormulaDefinition& definition, const FormulaMemberValues& inputs,
                                          std::int64_t now, const date::time_zone* zone,
                                          FormulaConstructionBudget& budget, Evaluate&& evaluate) {
  auto refused = [&] { return error_result(construction_memory_refused(budget).error()); };
  if (!charge_fits(budget, 48) || !charge_fits(budget, 48)) return refused();
  FormulaEvaluationContext context(inputs, budget, now, zone);
  auto value = evaluate(context);
  if (!value) return error_result(value.error());
  if (!fits_output_limit(*value)) return error_result(formula_errors::output_limit());
  bool deps = charge_fits(budget, saturating_mul(24, definition.dependencies.size()));
  for (const auto& dep : definition.dependencies) {
    if (deps) deps = charge_fits(budget, dep.size());
  }
  if (!deps) return refused();
  FormulaValueType type = formula_value_type_of(*value);
  return FormulaEvaluationResult(evaluation::Ready{std::move(*value), std::move(type), definition.dependencies});
}

}  // namespace

FormulaEvaluationResult evaluate_formula_property(const FormulaDefinition& definition,
                                                  const FormulaMemberValues& inputs, std::int64_t now,
                                                  const date::time_zone* zone, FormulaConstructionBudget& budget) {
  return evaluate_property(definition, inputs, now, zone, budget, [&](FormulaEvaluationContext& context) {
    return evaluate_formula_node(context, definition.ast, 1);
  });
}

FormulaEvaluationResult evaluate_formula_property(const FormulaDefinition& definition, const FormulaPlan& plan,
                                                  const FormulaMemberValues& inputs, FormulaConstructionBudget& budget) {
  return evaluate_property(definition, inputs, plan.now(), plan.zone(), budget,
                           [&](FormulaEvaluationContext& context) { return plan.evaluate(context); });
}

namespace {

// One dependency of a formula as its property list names it: null when no property has the id.
struct ResolvedDependency {
  const std::string* id;
  const PropertyDef* property;
  bool formula;
  std::size_t place;  // among the formula's inputs
};

struct FormulaSteps {
  std::vector<ResolvedDependency> dependencies;
  FormulaMemberValues inputs;
  std::optional<FormulaPlan> plan;  // made with the inputs' places
};

// A walk through one member's formula cells over a store of results and stored inputs: the
// maps of FormulaWalk, or the flat tables of one whole request.
template <class Cells>
struct CellWalk {
  const PropertyIndex& formulas;
  const PropertyIndex& properties;
  Cells& cells;
  std::int64_t now;
  const date::time_zone* zone;
  FormulaConstructionBudget& budget;
  // The results that stay out of the store, one per depth, each read by the level above
  // before it walks on.
  std::vector<FormulaEvaluationResult>& loose;
  // Each formula's dependencies, looked up on its first cell, and its inputs, refilled for
  // every member; a node map, so a nested walk adding its own leaves the outer one's in place.
  std::unordered_map<const PropertyDef*, FormulaSteps>& steps;
};

template <class Cells>
const FormulaEvaluationResult& loose_result(CellWalk<Cells>& walk, std::size_t depth, FormulaEvaluationResult result) {
  if (walk.loose.size() <= depth) walk.loose.resize(depth + 1);
  walk.loose[depth] = std::move(result);
  return walk.loose[depth];
}

// The result stays valid until the walk goes on.
// `known` is the formula property of `property_id` when the caller has found it already.
template <class Cells>
const FormulaEvaluationResult& walk_cell(CellWalk<Cells>& walk, const std::string& property_id, std::size_t depth,
                                         const PropertyDef* known = nullptr) {
  if (const FormulaEvaluationResult* cached = walk.cells.cached(property_id)) {
    if (auto charged = charge_result(walk.budget, *cached); !charged) {
      return loose_result(walk, depth, error_result(charged.error()));
    }
    return *cached;
  }
  if (depth > kFormulaDependencyDepthLimit) return loose_result(walk, depth, error_result(formula_errors::dependency_depth()));
  if (walk.cells.in_progress(property_id)) return loose_result(walk, depth, error_result(formula_errors::cycle(property_id)));
  walk.cells.enter(property_id);

  auto outcome = [&]() -> FormulaEvaluationResult {
    if (!known) {
      auto formula = walk.formulas.find(property_id);
      if (formula == walk.formulas.end()) return error_result(formula_errors::missing_formula_property(property_id));
      known = formula->second;
    }
    const FormulaDefinition* definition = definition_of(*known);
    if (!definition) return error_result(formula_errors::missing_definition(known->displayName));
    auto [found, first] = walk.steps.try_emplace(known);
    FormulaSteps& steps = found->second;
    if (first) {
      // Every input has its place before the first member, so each member refills them in place.
      for (const auto& dep_id : definition->dependencies) steps.inputs[dep_id];
      for (const auto& dep_id : definition->dependencies) {
        auto dep = walk.properties.find(dep_id);
        steps.dependencies.push_back({&dep_id, dep == walk.properties.end() ? nullptr : dep->second,
                                      walk.formulas.contains(dep_id), steps.inputs.place(dep_id)});
      }
      steps.plan.emplace(definition->ast, steps.inputs, walk.now, walk.zone);
    }
    FormulaMemberValues& inputs = steps.inputs;
    for (const ResolvedDependency& dep : steps.dependencies) {
      const std::string& dep_id = *dep.id;
      if (!dep.property) return error_result(formula_errors::missing_dependency_property(dep_id));
      FormulaValue input;
      if (dep.formula) {
        const FormulaEvaluationResult& result = walk_cell(walk, dep_id, depth + 1);
        if (const auto* ready = std::get_if<evaluation::Ready>(&result)) {
          input = ready->value;
        } else if (const auto* error = std::get_if<evaluation::Error>(&result)) {
          return error_result(failed_dependency(*dep.property, *error));
        } else {
          return error_result(formula_errors::dependency_pending(dep.property->displayName));
        }
      } else if (const PropertyValue* stored = walk.cells.stored(dep_id, dep.property)) {
        auto converted = stored_value_to_formula_value(*stored, *dep.property, walk.budget);
        if (!converted) return error_result(converted.error());
        input = std::move(*converted);
      }
      if (!charge_fits(walk.budget, dep_id.size()) || !charge_fits(walk.budget, 144)) {
        return error_result(construction_memory_refused(walk.budget).error());
      }
      inputs.at_place(dep.place) = std::move(input);
    }
    return evaluate_formula_property(*definition, *steps.plan, inputs, walk.budget);
  }();

  walk.cells.leave(property_id);
  if (auto charged = charge_result(walk.budget, outcome); !charged) outcome = error_result(charged.error());
  return walk.cells.keep(property_id, std::move(outcome));
}

// FormulaWalk's maps, for one member.
struct MapCells {
  FormulaWalk& walk;
  const std::string& file_id;

  const FormulaEvaluationResult* cached(const std::string& property_id) {
    auto it = walk.cache.find({file_id, property_id});
    return it != walk.cache.end() ? &it->second : nullptr;
  }
  const FormulaEvaluationResult& keep(const std::string& property_id, FormulaEvaluationResult result) {
    return walk.cache.insert_or_assign({file_id, property_id}, std::move(result)).first->second;
  }
  const PropertyValue* stored(const std::string& property_id, const PropertyDef*) const {
    auto it = walk.dependency_values.find({file_id, property_id});
    return it != walk.dependency_values.end() ? &it->second : nullptr;
  }
  bool in_progress(const std::string& property_id) const { return walk.in_progress.contains(property_id); }
  void enter(const std::string& property_id) { walk.in_progress.insert(property_id); }
  void leave(const std::string& property_id) { walk.in_progress.erase(property_id); }
};

// One cell by reference: its texts belong to the request or its property list.
struct CellRef {
  std::string_view file;
  std::string_view property;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

struct CellRefHash {
  std::size_t operator()(const CellRef& cell) const {
    std::size_t seed = std::hash<std::string_view>{}(cell.file);
    boost::hash_combine(seed, std::hash<std::string_view>{}(cell.property));
    return seed;
  }
};

// The stored inputs of one request, each with the property its id names. Grouped by member
// as they arrive; each requested formula cell is given its member's cells before the walk, so
// the walk looks no member up. The first of two equal cells is the one found.
class StoredInputs {
 public:
  StoredInputs(const PropertyIndex& properties, std::size_t count) : properties_(properties) { cells_.reserve(count); }

  // One cell, in the inputs' order; a cell whose id no property has is never read.
  void add(std::string_view file, const std::string& property, const PropertyValue* value) {
    auto def = properties_.find(property);
    if (def == properties_.end()) return;
    if (cells_.empty() || cells_.back().file != file) begin_member(file, cells_.size());
    cells_.push_back({file, def->second, value});
  }

  // After the last cell: the member of each requested formula cell, `formula[i]` being the
  // formula property of cell `i` or null. The members are indexed in one pass and looked up in
  // another, each pass touching nothing else.
  void gather(const std::vector<WorkspaceCellKey>& requested, const std::vector<const PropertyDef*>& formula) {
    starts_.push_back(cells_.size());
    if (!index_members()) {
      // A member's cells apart from each other: put them together, in their order.
      std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.file < b.file; });
      starts_.clear();
      files_.clear();
      file_ends_.clear();
      for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (i == 0 || cells_[i].file != cells_[i - 1].file) begin_member(cells_[i].file, i);
      }
      starts_.push_back(cells_.size());
      index_members();
    }
    ranges_.assign(requested.size(), Range{});
    // Consecutive formula cells of one member share its range.
    const std::string* last = nullptr;
    std::size_t last_index = 0;
    for (std::size_t i = 0; i < requested.size(); ++i) {
      if (!formula[i]) continue;
      const std::string& file = requested[i].fileId;
      if (last && *last == file) {
        ranges_[i] = ranges_[last_index];
        continue;
      }
      last = &file;
      last_index = i;
      const std::size_t member = member_of(file);
      if (member == kNoMember) continue;
      ranges_[i] = {starts_[member], starts_[member + 1]};
    }
  }

  // The member of requested cell `i` is the one `find` reads. The processor is asked to fetch
  // the cells of the cell a dozen places on, and the stored values of the one six places on,
  // which the walk reaches later.
  void select(std::size_t i) {
    current_ = ranges_[i];
    constexpr std::size_t kAhead = 6;
    if (i + 2 * kAhead < ranges_.size() && ranges_[i + 2 * kAhead].begin < cells_.size()) {
      __builtin_prefetch(&cells_[ranges_[i + 2 * kAhead].begin]);
    }
    if (i + kAhead >= ranges_.size()) return;
    const Range& ahead = ranges_[i + kAhead];
    for (std::size_t k = ahead.begin; k < ahead.end; ++k) {
      const PropertyValue* value = cells_[k].value;
      __builtin_prefetch(value);
      __builtin_prefetch(&value->valueDate);
      __builtin_prefetch(&value->rollupPending);
    }
  }

  const PropertyValue* find(const PropertyDef* property) const {
    for (std::size_t i = current_.begin; i < current_.end; ++i) {
      if (cells_[i].property == property) return cells_[i].value;
    }
    return nullptr;
  }

 private:
  struct Cell {
    std::string_view file;
    const PropertyDef* property;
    const PropertyValue* value;
  };
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  static constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);

  // A member whose cells start at `at`.
  void begin_member(std::string_view file, std::size_t at) {
    starts_.push_back(at);
    file_ends_.push_back(files_.size() + file.size());
    files_.append(file);
  }

  std::string_view file_of(std::size_t member) const {
    const std::size_t begin = member == 0 ? 0 : file_ends_[member - 1];
    return std::string_view(files_).substr(begin, file_ends_[member] - begin);
  }

  // False when two members have one file: its cells are not all side by side. Members in
  // the order of their files (as sorted inputs come) need no table.
  bool index_members() {
    const std::size_t count = starts_.size() - 1;
    members_.clear();
    sorted_ = true;
    for (std::size_t m = 1; m < count && sorted_; ++m) sorted_ = file_of(m - 1) < file_of(m);
    if (sorted_) return true;
    members_.reserve(count);
    for (std::size_t m = 0; m < count; ++m) {
      if (!members_.emplace(file_of(m), m).second) return false;
    }
    return true;
  }

  // The member of `file`: in sorted members the one after the last found is tried first.
  std::size_t member_of(std::string_view file) {
    if (!sorted_) {
      auto it = members_.find(file);
      return it != members_.end() ? it->second : kNoMember;
    }
    const std::size_t count = starts_.size() - 1;
    if (next_ < count && file_of(next_) == file) return next_++;
    std::size_t low = 0, high = count;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (file_of(middle) < file) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == count || file_of(low) != file) return kNoMember;
    next_ = low + 1;
    return low;
  }

  const PropertyIndex& properties_;
  std::vector<Cell> cells_;
  std::vector<std::size_t> starts_;  // where each member's cells start, and the end
  // Each member's file id, one after another, so the lookups compare within one block.
  std::string files_;
  std::vector<std::size_t> file_ends_;
  // By number; empty when the members are sorted by file.
  boost::unordered_flat_map<std::string_view, std::size_t, std::hash<std::string_view>> members_;
  bool sorted_ = false;
  std::size_t next_ = 0;  // in sorted members, the one after the last found
  std::vector<Range> ranges_;
  Range current_;
};

// The results and stored inputs of one whole request in flat tables; `file` is the member
// being walked. Only the results of formulas that other formulas read are kept for later
// cells; a requested cell of any other formula leaves its result in `answer`.
struct RequestCells {
  explicit RequestCells(StoredInputs inputs) : stored_cells(std::move(inputs)) {}

  boost::unordered_flat_map<CellRef, FormulaEvaluationResult, CellRefHash> results;
  StoredInputs stored_cells;
  std::set<std::string, std::less<>> read_by_formulas;
  std::vector<std::string_view> walking;  // at most one per level
  std::string_view file;
  std::optional<FormulaEvaluationResult> answer;

  const FormulaEvaluationResult* cached(const std::string& property_id) {
    if (results.empty()) return nullptr;  // no formula reads another: nothing is kept
    auto it = results.find(CellRef{file, property_id});
    return it != results.end() ? &it->second : nullptr;
  }
  const FormulaEvaluationResult& keep(const std::string& property_id, FormulaEvaluationResult result) {
    if (walking.empty() && !read_by_formulas.contains(property_id)) return answer.emplace(std::move(result));
    return results.insert_or_assign(CellRef{file, property_id}, std::move(result)).first->second;
  }
  const PropertyValue* stored(const std::string&, const PropertyDef* property) const {
    return stored_cells.find(property);
  }
  bool in_progress(const std::string& property_id) const {
    return std::find(walking.begin(), walking.end(), property_id) != walking.end();
  }
  void enter(const std::string& property_id) { walking.push_back(property_id); }
  void leave(const std::string&) { walking.pop_back(); }
};

// Walks each requested formula cell in request order, so a cell computed earlier in the
// request is reused, and hands each its result as soon as it is known; the visit may move it.
// `add_inputs` adds the stored inputs, `input_count` of them at most.
template <class AddInputs, class Visit>
void resolve_request(const std::vector<PropertyDef>& properties, const std::vector<WorkspaceCellKey>& requested,
                     std::size_t input_count, AddInputs&& add_inputs, std::int64_t now, Visit&& visit) {
  PropertyIndex formulas = index_properties(properties, true);
  if (formulas.empty()) return;
  PropertyIndex all = index_properties(properties, false);
  RequestCells cells(StoredInputs(all, input_count));
  add_inputs(cells.stored_cells);
  std::vector<const PropertyDef*> formula_cell(requested.size());
  for (std::size_t i = 0; i < requested.size(); ++i) {
    auto formula = formulas.find(requested[i].propertyId);
    formula_cell[i] = formula != formulas.end() ? formula->second : nullptr;
  }
  cells.stored_cells.gather(requested, formula_cell);
  const date::time_zone* zone = resolve_formula_time_zone();
  std::vector<FormulaEvaluationResult> loose;
  std::unordered_map<const PropertyDef*, FormulaSteps> steps;
  for (const auto& [id, formula] : formulas) {
    if (const FormulaDefinition* definition = definition_of(*formula)) {
      for (const auto& dep : definition->dependencies) {
        if (formulas.contains(dep)) cells.read_by_formulas.insert(dep);
      }
    }
  }
  if (!cells.read_by_formulas.empty()) cells.results.reserve(requested.size());
  const FormulaEvaluationResult unavailable = error_result(formula_errors::unavailable());
  for (std::size_t i = 0; i < requested.size(); ++i) {
    if (!formula_cell[i]) continue;
    const WorkspaceCellKey& cell = requested[i];
    FormulaConstructionBudget budget;
    cells.file = cell.fileId;
    cells.stored_cells.select(i);
    cells.walking.clear();
    cells.answer.reset();
    CellWalk<RequestCells> walk{formulas, all, cells, now, zone, budget, loose, steps};
    walk_cell(walk, cell.propertyId, 1, formula_cell[i]);
    if (cells.answer) {
      visit(i, *cells.answer);
      continue;
    }
    // A cache hit may come back refused by the fresh budget; the cell still answers its result.
    const FormulaEvaluationResult* result = cells.cached(cell.propertyId);
    FormulaEvaluationResult copy = result ? *result : unavailable;
    visit(i, copy);
  }
}

}  // namespace

FormulaEvaluationResult walk_formula_dependencies(FormulaWalk& walk, const std::string& file_id,
                                                  const std::string& property_id, std::size_t depth) {
  MapCells cells{walk, file_id};
  std::vector<FormulaEvaluationResult> loose;
  std::unordered_map<const PropertyDef*, FormulaSteps> steps;
  CellWalk<MapCells> cell_walk{walk.formulas, walk.properties, cells, walk.now, walk.time_zone,
                               walk.budget, loose, steps};
  return walk_cell(cell_walk, property_id, depth);
}

FormulaCellValues resolve_formula_cells(const std::vector<PropertyDef>& properties,
                                        const std::vector<WorkspaceCellKey>& requested,
                                        const FormulaCellValues& dependency_values, std::int64_t now) {
  auto add_inputs = [&](StoredInputs& stored) {
    for (const auto& [key, value] : dependency_values) stored.add(key.fileId, key.propertyId, &value);
  };
  FormulaCellValues output;
  resolve_request(properties, requested, dependency_values.size(), add_inputs, now,
                  [&](std::size_t i, FormulaEvaluationResult& result) {
                    output.insert_or_assign(requested[i], formula_result_to_property_value(std::move(result)));
                  });
  return output;
}

FormulaCellValues resolve_formula_cells(const std::vector<PropertyDef>& properties,
                                        const std::vector<WorkspaceCellKey>& requested,
                                        const FormulaCellValues& dependency_values) {
  return resolve_formula_cells(properties, requested, dependency_values, formula_clock_now());
}

void resolve_formula_cell_rows(const std::vector<PropertyDef>& properties,
                               const std::vector<WorkspaceCellKey>& requested,
                               std::span<const FormulaStoredCell> inputs,
                               std::vector<workspace::WorkspaceCellValue>& rows, std::int64_t now) {
  auto add_inputs = [&](StoredInputs& stored) {
    // The keys may lie anywhere: each is fetched a few cells ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (i + kAhead < inputs.size()) {
        __builtin_prefetch(&inputs[i + kAhead].key->fileId);
        __builtin_prefetch(&inputs[i + kAhead].key->propertyId);
      }
      stored.add(inputs[i].key->fileId, inputs[i].key->propertyId, inputs[i].value);
    }
  };
  resolve_request(properties, requested, inputs.size(), add_inputs, now,
                  [&](std::size_t i, FormulaEvaluationResult& result) {
                    if (i < rows.size()) move_result_into(std::move(result), rows[i].value.emplace());
                  });
}

void apply_formula_cell_values(const std::vector<PropertyDef>& properties, const std::vector<WorkspaceCellKey>& requested,
                               std::vector<workspace::WorkspaceCellValue>& rows, const FormulaCellValues& output) {
  PropertyIndex formulas = index_properties(properties, true);
  if (formulas.empty()) return;
  for (std::size_t i = 0; i < requested.size(); ++i) {
    if (!formulas.contains(requested[i].propertyId)) continue;
    PropertyValue value;
    if (auto it = output.find(requested[i]); it != output.end()) {
      value = it->second;
    } else {
      value.formulaResult = FormulaEvaluationResult{evaluation::Pending{}};
    }
    if (i < rows.size()) rows[i].value = std::move(value);
  }
}

namespace {

// `out` is a fresh value; the result is moved into it, not copied.
void move_result_into(FormulaEvaluationResult&& result, PropertyValue& out) {
  const auto* ready = std::get_if<evaluation::Ready>(&result);
  if (!ready) {
    out.formulaResult.emplace(std::move(result));
    return;
  }
  auto failed = [&](const FormulaError& error) {
    out.formulaResult.emplace(error_result(FormulaError{error.code, error.message, std::nullopt}));
  };
  switch (ready->value.index()) {
    case 1: out.valueBoolean = std::get<value::Boolean>(ready->value).value; break;
    case 2: out.valueNumber = std::get<value::Number>(ready->value).value; break;
    case 3: {
      const auto& text = std::get<value::Text>(ready->value).value;
      if (text.size() > kFormulaMemoryLimit) return failed(formula_errors::memory_limit());
      out.valueText = text;
      break;
    }
    case 4: {
      const auto& date = std::get<value::Date>(ready->value);
      out.valueDate = date.start;
      out.valueDateEnd = date.end;
      out.valueDateIncludeTime = date.includeTime;
      break;
    }
    case 5: {
      FormulaConstructionBudget budget;
      std::string text;
      if (auto appended = append_formula_value_text(text, ready->value, budget); !appended) {
        return failed(appended.error());
      }
      out.valueText = std::move(text);
      break;
    }
    default: break;
  }
  out.formulaResult.emplace(std::move(result));
}

}  // namespace

PropertyValue formula_result_to_property_value(FormulaEvaluationResult result) {
  PropertyValue out;
  move_result_into(std::move(result), out);
  return out;
}

ValueResult stored_value_to_formula_value(const PropertyValue& stored, const PropertyDef& property,
                                          FormulaConstructionBudget& budget) {
  if (stored.rollupPending) return fail(formula_errors::rollup_pending(property.displayName));
  if (stored.rollupUnavailable) return fail(formula_errors::rollup_unavailable(property.displayName));
  if (stored.valueDate) {
    return FormulaValue{value::Date{*stored.valueDate, stored.valueDateEnd, stored.valueDateIncludeTime.value_or(false)}};
  }
  if (stored.valueNumber) {
    if (!std::isfinite(*stored.valueNumber)) return fail(formula_errors::non_finite_number("property value"));
    return FormulaValue{value::Number{*stored.valueNumber}};
  }
  if (stored.valueBoolean) return FormulaValue{value::Boolean{*stored.valueBoolean}};
  auto option_label = [&](const std::string& id) -> const std::string& {
    if (property.config) {
      for (const auto& option : property.config->options) {
        if (option.id == id) return option.value;
      }
    }
    return id;
  };
  // Counts, lengths and charges first; nothing is built when one fails.
  auto check_texts = [&](std::size_t count, auto&& text_at) -> FormulaCheck {
    QX_TRY_VOID(check_formula_list_length(count));
    QX_TRY_VOID(charge_construction_memory(budget, saturating_mul(48, count)));
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& text = text_at(i);
      QX_TRY_VOID(check_formula_text_length(text.size()));
      QX_TRY_VOID(charge_construction_memory(budget, text.size()));
    }
    return {};
  };
  if (!stored.selectedOptions.empty()) {
    auto label_at = [&](std::size_t i) -> const std::string& { return option_label(stored.selectedOptions[i]); };
    QX_TRY_VOID(check_texts(stored.selectedOptions.size(), label_at));
    std::vector<FormulaValue> items;
    for (std::size_t i = 0; i < stored.selectedOptions.size(); ++i) {
      items.push_back(FormulaValue{value::Text{label_at(i), {}}});
    }
    return FormulaValue{value::List{std::move(items)}};
  }
  if (!stored.relations.empty()) {
    QX_TRY_VOID(check_texts(stored.relations.size(),
                            [&](std::size_t i) -> const std::string& { return stored.relations[i].filename; }));
    return FormulaValue{value::List{relation_targets_to_text_values(stored.relations)}};
  }
  if (!stored.rollupValues.empty()) {
    QX_TRY_VOID(check_texts(stored.rollupValues.size(),
                            [&](std::size_t i) -> const std::string& { return stored.rollupValues[i]; }));
    return FormulaValue{value::List{rollup_values_to_text_values(stored.rollupValues)}};
  }
  if (stored.valueText) {
    bool options = property.type == PropertyType::Select || property.type == PropertyType::Status;
    const std::string& text = options ? option_label(*stored.valueText) : *stored.valueText;
    QX_TRY_VOID(check_formula_text_length(text.size()));
    QX_TRY_VOID(charge_construction_memory(budget, text.size()));
    return FormulaValue{value::Text{text, {}}};
  }
  return FormulaValue{};
}

namespace {

Result<std::size_t> chain_height(const std::string& id, const FormulaDependencyGraph& graph, std::size_t depth,
                                 std::map<std::string, std::size_t>& heights) {
  const std::string too_long = formula_errors::dependency_depth().message;
  if (depth > kFormulaDependencyDepthLimit) return fail(too_long);
  if (auto it = heights.find(id); it != heights.end()) return it->second;
  std::size_t height = 1;
  if (auto entry = graph.find(id); entry != graph.end()) {
    for (const auto& dep : entry->second) {
      if (!graph.contains(dep)) continue;
      height = std::max(height, QX_TRY(chain_height(dep, graph, depth + 1, heights)) + 1);
    }
  }
  heights[id] = height;
  return height;
}

}  // namespace

std::optional<std::string> check_formula_dependency_chains(const FormulaDependencyGraph& graph) {
  std::map<std::string, std::size_t> heights;
  for (const auto& [id, deps] : graph) {
    auto height = chain_height(id, graph, 1, heights);
    if (!height) return height.error();
    if (*height > kFormulaDependencyDepthLimit) return formula_errors::dependency_depth().message;
  }
  return std::nullopt;
}

}  // namespace quorex::formula
