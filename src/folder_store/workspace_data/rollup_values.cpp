/*
 * Computes a rollup by turning each related member into an item of texts, options, a number and a
 * date, then reducing the items with the named calculation. Both ways of computing go through
 * compute, which settles the cases that need no member read before it resolves the source property
 * and collects items. The jobs of one call share a reader, so its statements are prepared once.
 * When the source is itself a Relation, rollup_source_relation_keys can gather the targets it
 * holds beforehand, and the names passed to compute_rollup_jobs are applied to those same targets.
 */
#include "folder_store/workspace_data/rollup_values.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/stored_cells.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

// What one related member contributes. Texts feed the unique count and the shown lists, number and
// date feed the arithmetic and date calculations, and options carry the full definitions behind
// the texts of an option property. nonEmpty is decided last, from the other fields.
struct RollupItem {
  std::optional<double> number;
  std::optional<std::int64_t> date;
  std::vector<std::string> texts;
  std::vector<PropertyOption> options;
  bool nonEmpty = false;
};

PropertyValue unavailable() {
  PropertyValue value;
  value.rollupUnavailable = true;
  return value;
}

PropertyValue number_value(double number) {
  PropertyValue value;
  value.valueNumber = number;
  return value;
}

// The shortest text that reads back to the same number, never in exponent form: 3 is "3".
std::string number_text(double number) {
  // 400 characters hold any finite double in this form: the largest needs 309 digits, and the
  // smallest about 326 characters with its leading zeros.
  char text[400];
  auto done = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
  if (done.ec != std::errc()) done = std::to_chars(text, text + sizeof text, number);
  return std::string(text, done.ptr);
}

// A count or a sum over no members is a known 0. The other calculations, such as average or
// earliest, have no answer then and give an empty value.
bool counts_zero_without_targets(std::string_view calculation) {
  return calculation == "count-related" || calculation == "sum" || calculation == "count-values" ||
         calculation == "count-unique" || calculation == "count-empty" || calculation == "count-not-empty";
}

bool is_option_type(PropertyType type) {
  return type == PropertyType::Select || type == PropertyType::MultiSelect || type == PropertyType::Tags ||
         type == PropertyType::Status;
}

// Reads the target workspace for the jobs of one group.
class TargetReader {
 public:
  explicit TargetReader(sqlite::Database& db) : db_(db), cells_(db) {}

  sqlite::Database& db() { return db_; }

  // The source value, empty when nothing is stored; none when it cannot be read.
  std::optional<PropertyValue> read(const Uuid& member_id, std::string_view property_id) {
    if (auto slot = global_slot_of_property_id(property_id)) {
      auto value = cells_.read_slot(member_id, *slot);
      if (!value) return std::nullopt;
      // A slot with nothing stored is a successful read of an empty value. It must not become
      // nullopt, which would make the whole rollup unavailable.
      return std::move(*value).value_or(PropertyValue{});
    }
    auto id = parse_uuid(property_id);
    if (!id) return std::nullopt;
    auto value = cells_.read(member_id, *id);
    if (!value) return std::nullopt;
    return std::move(*value);
  }

 private:
  sqlite::Database& db_;
  StoredCellReader cells_;
};

// Changes `value` on the way: the names, when given, are applied to each relation target before
// its filename is taken. Without them the filename stored with the relation is listed.
void fill_item(RollupItem& item, const PropertyDef& source, PropertyValue& value, const RelationTargetNames* names) {
  if (source.type == PropertyType::Relation) {
    for (RelationTarget& target : value.relations) {
      if (names) names->apply(target);
      item.texts.push_back(target.filename);
    }
  } else if (is_option_type(source.type)) {
    if (source.config) {
      std::unordered_set<std::string_view> selected(value.selectedOptions.begin(), value.selectedOptions.end());
      // Walks the configured options, not the selected ids, so the result follows the
      // configuration's order: with options C, B, A and a selection of A and C it gives C, A. A
      // selected id the configuration lacks adds nothing.
      for (const PropertyOption& option : source.config->options) {
        if (!selected.contains(option.id)) continue;
        item.options.push_back(option);
        item.texts.push_back(option.value);
      }
    }
  } else {
    // An empty text is left out, so it counts as no content, while a false boolean adds "No" and
    // therefore counts as content. A date is listed as its plain integer.
    if (value.valueText && !value.valueText->empty()) item.texts.push_back(*value.valueText);
    if (value.valueNumber) item.texts.push_back(number_text(*value.valueNumber));
    if (value.valueDate) item.texts.push_back(std::to_string(*value.valueDate));
    if (value.valueBoolean) item.texts.push_back(*value.valueBoolean ? "Yes" : "No");
  }
  item.number = value.valueNumber;
  item.date = value.valueDate;
}

// The items of all targets, or none when any target cannot be read.
std::optional<std::vector<RollupItem>> collect_items(TargetReader& reader, const std::vector<RelationTarget>& targets,
                                                     std::string_view source_id, const PropertyDef* source,
                                                     const RelationTargetNames* names) {
  std::vector<RollupItem> items;
  items.reserve(targets.size());
  // One target that cannot be read, or whose member is not Active, ends the collection. Skipping
  // it would give a sum or a count that looks complete but is not.
  for (const RelationTarget& target : targets) {
    auto member_id = parse_uuid(target.fileId);
    if (!member_id) return std::nullopt;
    auto member = structured::read_member_by_id(reader.db(), *member_id);
    if (!member || !*member || (*member)->lifecycle != structured::MemberLifecycle::Active) return std::nullopt;
    RollupItem item;
    if (!source) {
      // With no source property the rollup is of the member's name, and no cell is read.
      item.texts.push_back((*member)->basename);
    } else {
      auto value = reader.read(*member_id, source_id);
      if (!value) return std::nullopt;
      fill_item(item, *source, *value, names);
    }
    // A name item counts as content whatever its text. Options need no test of their own, because
    // each one also added its text.
    item.nonEmpty = !source || item.number || item.date || !item.texts.empty();
    items.push_back(std::move(item));
  }
  return items;
}

// Tries the counts first, then the arithmetic, the dates and the lists. compute has already
// answered an empty target list, so the items here stand for at least one member.
PropertyValue calculate(std::string_view calculation, const std::vector<RollupItem>& items) {
  auto non_empty = static_cast<double>(std::count_if(items.begin(), items.end(), [](auto& i) { return i.nonEmpty; }));
  if (calculation == "count-values" || calculation == "count-not-empty") return number_value(non_empty);
  // Of five items with two empty ones, count-values gives 3 and count-empty gives 2.
  if (calculation == "count-empty") return number_value(static_cast<double>(items.size()) - non_empty);
  // Counts distinct texts, not members: items with A, B and B, C give 3. Texts are compared
  // exactly, so a difference in case makes two.
  if (calculation == "count-unique") {
    std::unordered_set<std::string_view> texts;
    for (const RollupItem& item : items) texts.insert(item.texts.begin(), item.texts.end());
    return number_value(static_cast<double>(texts.size()));
  }
  if (calculation == "sum" || calculation == "average" || calculation == "min" || calculation == "max") {
    double sum = 0;
    std::size_t count = 0;
    std::optional<double> low, high;
    // Items without a number take no part, not even in the divisor. For 4, none and 10 the sum is
    // 14, the average 7, the minimum 4 and the maximum 10.
    for (const RollupItem& item : items) {
      if (!item.number) continue;
      double n = *item.number;
      sum += n;
      ++count;
      if (!low || n < *low) low = n;
      if (!high || n > *high) high = n;
    }
    if (calculation == "sum") return number_value(sum);
    // Only a sum has an answer without numbers, namely 0. Returning here avoids a division by zero
    // and keeps `low` and `high` from being read while unset.
    if (count == 0) return {};
    if (calculation == "average") return number_value(sum / static_cast<double>(count));
    return number_value(calculation == "min" ? *low : *high);
  }
  if (calculation == "earliest" || calculation == "latest") {
    PropertyValue value;
    for (const RollupItem& item : items) {
      if (!item.date) continue;
      // The first date is taken as it is, and later ones replace it only when strictly better: 30,
      // 10, 20 gives 10 as earliest and 30 as latest. With no date at all the value stays empty.
      if (!value.valueDate ||
          (calculation == "earliest" ? *item.date < *value.valueDate : *item.date > *value.valueDate)) {
        value.valueDate = item.date;
      }
    }
    return value;
  }
  PropertyValue value;
  if (calculation == "show-unique-values") {
    std::unordered_set<std::string_view> texts;
    std::unordered_set<std::string_view> options;
    // First occurrences are kept in target order. Texts are compared by text and options by id, so
    // two options with the same text but different ids give one text and two options.
    for (const RollupItem& item : items) {
      for (const std::string& text : item.texts) {
        if (texts.insert(text).second) value.rollupValues.push_back(text);
      }
      for (const PropertyOption& option : item.options) {
        if (options.insert(option.id).second) value.rollupOptions.push_back(option);
      }
    }
    return value;
  }
  // "show-values", and any text that names no calculation.
  for (const RollupItem& item : items) {
    // Order and repeats are kept: items with A, B and B give A, B, B.
    value.rollupValues.insert(value.rollupValues.end(), item.texts.begin(), item.texts.end());
    value.rollupOptions.insert(value.rollupOptions.end(), item.options.begin(), item.options.end());
  }
  return value;
}

// The Rollup's source definition among the target's, or none for the name; `found` false when
// the source cannot be read.
const PropertyDef* rollup_source(const PropertyConfig& config, const std::vector<PropertyDef>& target_properties,
                                 bool& found) {
  // A null result has two meanings, so the flag must be read with it: found means the rollup is of
  // the name, not found means the source is missing or derived. Any other result points into
  // `target_properties` and lives no longer than that list.
  found = true;
  const std::string source_id = config.rollupSourcePropertyId.value_or("name");
  if (source_id == "name") return nullptr;
  auto at = std::find_if(target_properties.begin(), target_properties.end(),
                         [&](const PropertyDef& def) { return def.id == source_id; });
  // Derived values are never stored, so a rollup of one cannot be read.
  if (at == target_properties.end() || at->type == PropertyType::Rollup || at->type == PropertyType::Formula) {
    found = false;
    return nullptr;
  }
  return &*at;
}

// The order of the checks decides the answer. A member with no targets gets 0 or an empty value
// even when the target workspace could not be opened. count-related needs that workspace open but
// reads no member, so it also counts targets that collect_items would reject.
PropertyValue compute(const std::optional<PropertyConfig>& config, const std::vector<RelationTarget>& targets,
                      TargetReader* reader, const std::vector<PropertyDef>& target_properties,
                      const RelationTargetNames* names) {
  if (!config) return unavailable();
  const std::string calculation = config->rollupCalculation.value_or("show-values");
  if (targets.empty()) return counts_zero_without_targets(calculation) ? number_value(0) : PropertyValue{};
  if (!reader) return unavailable();
  if (calculation == "count-related") return number_value(static_cast<double>(targets.size()));
  const std::string source_id = config->rollupSourcePropertyId.value_or("name");
  bool found = false;
  const PropertyDef* source = rollup_source(*config, target_properties, found);
  if (!found) return unavailable();
  auto items = collect_items(*reader, targets, source_id, source, names);
  if (!items) return unavailable();
  return calculate(calculation, *items);
}

}  // namespace

PropertyValue compute_rollup_value(const std::optional<PropertyConfig>& config,
                                   const std::vector<RelationTarget>& targets, sqlite::Database* target,
                                   const std::vector<PropertyDef>& target_properties) {
  std::optional<TargetReader> reader;
  if (target) reader.emplace(*target);
  return compute(config, targets, reader ? &*reader : nullptr, target_properties, nullptr);
}

std::vector<RollupJobValue> compute_rollup_jobs(const std::vector<RollupJob>& jobs, sqlite::Database* target,
                                                const std::vector<PropertyDef>& target_properties,
                                                const RelationTargetNames* names) {
  std::optional<TargetReader> reader;
  if (target) reader.emplace(*target);
  std::vector<RollupJobValue> values;
  values.reserve(jobs.size());
  for (const RollupJob& job : jobs) {
    // Each job is computed on its own, so one that ends unavailable does not affect the others.
    values.push_back(RollupJobValue{job.fileId, job.propertyId,
                                    compute(job.config, job.targets, reader ? &*reader : nullptr, target_properties,
                                            names)});
  }
  return values;
}

// Shares the source lookup and the reader with the computation, but skips what it cannot read. The
// computation meets the same trouble itself and answers that job as unavailable.
RelationTargetKeys rollup_source_relation_keys(const std::vector<RollupJob>& jobs, sqlite::Database& target,
                                               const std::vector<PropertyDef>& target_properties) {
  RelationTargetKeys keys;
  TargetReader reader(target);
  for (const RollupJob& job : jobs) {
    if (!job.config) continue;
    bool found = false;
    const PropertyDef* source = rollup_source(*job.config, target_properties, found);
    // Null stands for the name as well as for an unusable source. Neither lists relation targets,
    // so `found` need not be looked at.
    if (!source || source->type != PropertyType::Relation) continue;
    for (const RelationTarget& target_member : job.targets) {
      auto member_id = parse_uuid(target_member.fileId);
      if (!member_id) continue;
      auto value = reader.read(*member_id, source->id);
      if (!value) continue;
      for (const RelationTarget& hop : value->relations) keys.add(hop);
    }
  }
  return keys;
}

}  // namespace quorex::workspace
