/*
 * Builds the starting options of a status property from a fixed table, giving each a random UUID,
 * so the ids differ from call to call.
 */
#include "workspace/computations/default_status_options.h"

#include "core/uuid.h"

namespace quorex::workspace {

std::vector<PropertyOption> default_status_options() {
  struct Entry {
    const char* value;
    OptionThemeColor color;
  };
  static constexpr Entry kEntries[] = {{"Not Started", OptionThemeColor::Gray},
                                       {"In Progress", OptionThemeColor::Yellow},
                                       {"Done", OptionThemeColor::Green}};
  std::vector<PropertyOption> options;
  std::int32_t order = 0;
  for (const Entry& entry : kEntries) {
    // The order follows the table rows, so the options get 0, 1 and 2; moving a row changes its
    // place.
    options.push_back(PropertyOption{Uuid::random_v4().to_string(), entry.value,
                                     OptionColor(option_color::Theme{entry.color}), std::nullopt, order++});
  }
  return options;
}

}  // namespace quorex::workspace
