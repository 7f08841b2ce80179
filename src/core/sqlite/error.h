#pragma once

#include <string>

#include "core/result.h"

struct sqlite3;

namespace quorex::sqlite {

enum class ErrorKind {
  Engine,      // SQLite reported a failure; `code` holds its (extended) result code
  NoRows,      // a single-row query found no row
  Conversion,  // a column held NULL, another storage class, or text that is not UTF-8
  OutOfRange,  // a value does not fit the type it is read as or bound from
  Misuse,      // the layer was used against its rules (several statements in one prepare)
};

// A failure of the SQLite layer. `message` is SQLite's own message for engine failures
// (a trigger's RAISE text included), else the layer's description.
struct Error {
  ErrorKind kind = ErrorKind::Engine;
  int code = 0;
  std::string message;

  bool is_no_rows() const { return kind == ErrorKind::NoRows; }

  // The connection's current message for `code`.
  static Error from_connection(sqlite3* db, int code);
  static Error no_rows();
  static Error conversion(std::string message);
  static Error out_of_range(std::string message);
  static Error misuse(std::string message);
};

template <class T>
using Result = quorex::Result<T, Error>;

}  // namespace quorex::sqlite
