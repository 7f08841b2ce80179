#pragma once

// The SQLite authorizer in force while a plug-in statement is prepared and stepped.

#include <string>
#include <utility>
#include <vector>

namespace quorex::plugin_store {

// What one statement may reach, and why the authorizer last refused it.
struct AuthorizerScope {
  const std::string* plugin_id = nullptr;       // none: the interface's plug-in database layer
  std::vector<std::string> own_tables;          // the plug-in's tables, when there is a plug-in
  // The plug-in's tables and indexes that another plug-in records too, with that plug-in: never dropped.
  std::vector<std::pair<std::string, std::string>> shared_objects;
  bool ddl_seen = false;                        // SQLite's own tables are then the DDL's bookkeeping
  std::vector<std::string> ddl_tables;          // the tables the statement's DDL changes
  bool objects_written = false;                 // the statement writes rows of __quorex_plugin_objects
  std::string denied;
};

// The authorizer callback; its context is the statement's AuthorizerScope. It refuses what
// reaches another database, changes the connection, controls transactions or creates code that
// runs later; a DROP, ALTER, CREATE or index on a host or SQLite table, and any write to one
// (SQLite's own bookkeeping of an allowed DDL aside) but the rows of the two plug-in host tables,
// which only the interface's layer writes; and, for a plug-in, every table that is not its own
// and the drop of a table or index another plug-in records too.
int plugin_authorizer(void* context, int action, const char* first, const char* second, const char* database,
                      const char* trigger);

}  // namespace quorex::plugin_store
