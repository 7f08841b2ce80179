#include "core/sqlite/error.h"

#include <sqlite3.h>

namespace quorex::sqlite {

Error Error::from_connection(sqlite3* db, int code) {
  // sqlite3_errmsg describes the most recent failure; when the connection itself could not
  // be allocated only the code is left to describe it.
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return Error{ErrorKind::Engine, code, text != nullptr ? text : sqlite3_errstr(code)};
}

Error Error::no_rows() { return Error{ErrorKind::NoRows, SQLITE_DONE, "query returned no rows"}; }

Error Error::conversion(std::string message) {
  return Error{ErrorKind::Conversion, SQLITE_MISMATCH, std::move(message)};
}

Error Error::out_of_range(std::string message) {
  return Error{ErrorKind::OutOfRange, SQLITE_RANGE, std::move(message)};
}

Error Error::misuse(std::string message) { return Error{ErrorKind::Misuse, SQLITE_MISUSE, std::move(message)}; }

}  // namespace quorex::sqlite
