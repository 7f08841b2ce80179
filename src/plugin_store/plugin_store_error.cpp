/*
 * Turns whichever alternative a store error holds into one line of text. The visitor has one
 * lambda per alternative and no generic fallback, so a type added to the variant stops the build
 * until its wording is added here.
 */
#include "plugin_store/plugin_store_error.h"

#include <fmt/format.h>

#include "core/io_error.h"
#include "core/overloaded.h"

namespace quorex::plugin_store {

std::string PluginStoreError::message() const {
  return std::visit(
      Overloaded{
          [](const AlreadyExists& e) { return fmt::format("plugin store already exists: {}", e.path.string()); },
          [](const Missing& e) { return fmt::format("plugin store does not exist: {}", e.path.string()); },
          [](const Invalid& e) { return fmt::format("invalid plugin store: {}", e.message); },
          [](const Io& e) { return fmt::format("{}: {}", e.context, io_error_text(e.error)); },
          [](const Sqlite& e) { return fmt::format("{}: {}", e.context, e.error.message); },
          [](const Unavailable& e) { return e.message; },
      },
      value);
}

}  // namespace quorex::plugin_store
