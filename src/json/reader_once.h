#pragma once

// A described type read by functions compiled in one unit. Its header declares, after the
// description (and at global scope),
//   QX_JSON_READ_ONCE(quorex::ns::Foo)
// and one source beside it defines them with QX_JSON_READER(quorex::ns::Foo). Every other
// unit that reads a Foo from a parsed tree or from text, alone or nested in another record,
// then calls those functions instead of compiling the description's reader again. Buffered
// content (the fields of a tagged record read from text) is read through the description in
// the unit that needs it, as before.

#include <concepts>

#include "json/read.h"

namespace quorex::json {

class ContentSource;

template <class T, class S>
Result<T, ReadError> read_described(S source) {
  return description_of<T>().read(source);
}

}  // namespace quorex::json

#define QX_JSON_READ_ONCE(T)                                                                             \
  template <>                                                                                            \
  struct quorex::json::Reader<T> {                                                                       \
    static ::quorex::Result<T, ::quorex::json::ReadError> read_from(::quorex::json::ValueSource source); \
    static ::quorex::Result<T, ::quorex::json::ReadError> read_from(::quorex::json::TextSource source);  \
    template <std::same_as<::quorex::json::ContentSource> S>                                             \
    static ::quorex::Result<T, ::quorex::json::ReadError> read_from(S source) {                          \
      return ::quorex::json::read_described<T>(source);                                                  \
    }                                                                                                    \
    static ::quorex::Result<T, ::quorex::json::ReadError> read(const ::quorex::json::Value& value);      \
  };

// The reader QX_JSON_READ_ONCE declared: the description's, as any unit would compile it.
#define QX_JSON_READER(T)                                                                                 \
  ::quorex::Result<T, ::quorex::json::ReadError> quorex::json::Reader<T>::read_from(ValueSource source) { \
    return read_described<T>(source);                                                                     \
  }                                                                                                       \
  ::quorex::Result<T, ::quorex::json::ReadError> quorex::json::Reader<T>::read_from(TextSource source) {  \
    return read_described<T>(source);                                                                     \
  }                                                                                                       \
  ::quorex::Result<T, ::quorex::json::ReadError> quorex::json::Reader<T>::read(const Value& value) {      \
    return from_value<T>(value);                                                                          \
  }
