#pragma once

// Records: a name and keys in declaration order, read in object or array form and written
// key by key in that order.
//
//   inline auto json_description(json::Tag<Query>) {
//     return json::record<Query>("Query", json::required("text", &Query::text),
//                                json::optional("limit", &Query::limit));
//   }

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/read.h"
#include "json/write.h"

namespace quorex::json {

// What an absent key, or a missing element at the end of the array form, gives.
enum class Presence {
  required,            // absent: "missing field"; missing element: "invalid length"
  optional,            // absent: none; missing element: "invalid length"; null: none
  defaulted,           // absent or missing element: the default; null refused
  optional_defaulted,  // absent, missing element or null: none
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class Owner, class M>
struct Field {
  std::string_view key;
  M Owner::*member;
  Presence presence;
  M fallback{};
  bool omit_absent = false;
  std::string_view alias{};  // a second name filling the same field

  // The writer leaves the key out when the value is none, instead of writing null.
  Field omitted_when_absent() const {
    static_assert(is_optional_v<M>, "only an optional value can be absent");
    Field f = *this;
    f.omit_absent = true;
    return f;
  }

  // Also read under `other`; giving both names counts as the key given twice.
  Field also_named(std::string_view other) const {
    Field f = *this;
    f.alias = other;
    return f;
  }
};

template <class Owner, class M>
Field<Owner, M> required(std::string_view key, M Owner::*member) {
  return {key, member, Presence::required};
}

template <class Owner, class M>
Field<Owner, M> optional(std::string_view key, M Owner::*member) {
  static_assert(is_optional_v<M>, "an optional key needs a std::optional member");
  return {key, member, Presence::optional};
}

template <class Owner, class M>
Field<Owner, M> optional_defaulted(std::string_view key, M Owner::*member) {
  static_assert(is_optional_v<M>, "an optional key needs a std::optional member");
  return {key, member, Presence::optional_defaulted};
}

template <class Owner, class M>
Field<Owner, M> defaulted(std::string_view key, M Owner::*member, std::type_identity_t<M> fallback = M{}) {
  return {key, member, Presence::defaulted, std::move(fallback)};
}

template <class T, class... Fields>
class RecordDescription {
 public:
  static constexpr std::size_t size = sizeof...(Fields);

  RecordDescription(std::string_view name, Fields... fields)
      : name_(name), expecting_("struct " + std::string(name)), fields_(std::move(fields)...) {
    std::size_t i = 0;
    ((keys_[i] = fields.key, aliases_[i++] = fields.alias), ...);
  }

  RecordDescription objects_only() const {
    auto d = *this;
    d.arrays_ = false;
    return d;
  }
  // The array form is read from a parsed tree only; in text it is refused.
  RecordDescription arrays_in_trees_only() const {
    auto d = *this;
    d.arrays_in_trees_only_ = true;
    return d;
  }
  RecordDescription refusing_unknown_keys() const {
    auto d = *this;
    d.refuse_unknown_ = true;
    return d;
  }

  std::string_view name() const { return name_; }
  bool accepts_arrays() const { return arrays_; }

  template <class S>
  Result<T, ReadError> read(S source) const {
    bool arrays = arrays_ && (!arrays_in_trees_only_ || S::parsed_tree);
    return source.record(
        expecting_, arrays, [this](auto& map) { return read_object(map); },
        [this](auto& seq) { return read_array(seq, expecting_); });
  }

  // Walks the entries of an object, in the order the map gives them.
  template <class Map>
  Result<T, ReadError> read_object(Map& map) const {
    T out{};
    std::array<bool, size> seen{};
    while (auto key = QX_TRY(map.next_key())) {
      std::size_t i = index_of(*key);
      if (i == size) {
        if (refuse_unknown_) return fail(unknown_field(*key, keys_));
        QX_TRY_VOID(map.skip());
        continue;
      }
      if (seen[i]) return fail(duplicate_field(keys_[i]));
      seen[i] = true;
      auto source = QX_TRY(map.value());
      QX_TRY_VOID(at(i, [&](const auto& f) { return read_into(f, out, source); }));
    }
    for (std::size_t i = 0; i < size; ++i) {
      if (seen[i]) continue;
      QX_TRY_VOID(at(i, [&](const auto& f) -> ReadStatus {
        if (f.presence == Presence::required) return fail(missing_field(f.key));
        out.*f.member = f.fallback;
        return {};
      }));
    }
    return out;
  }

  // Reads the values of the keys in declaration order; `expecting` names the record.
  template <class Seq>
  Result<T, ReadError> read_array(Seq& seq, std::string_view expecting) const {
    T out{};
    for (std::size_t i = 0; i < size; ++i) {
      QX_TRY_VOID(at(i, [&](const auto& f) -> ReadStatus {
        if (auto element = QX_TRY(seq.next())) return read_into(f, out, *element);
        if (f.presence == Presence::defaulted || f.presence == Presence::optional_defaulted) {
          out.*f.member = f.fallback;
          return {};
        }
        return fail(invalid_length(i, with_elements(expecting, size)));
      }));
    }
    return out;
  }

  Status write(Writer& w, const T& value) const {
    w.begin_object();
    QX_TRY_VOID(write_fields(w, value));
    w.end_object();
    return {};
  }

  // The keys alone, for a record whose object holds other keys too.
  Status write_fields(Writer& w, const T& value) const {
    return std::apply(
        [&](const auto&... f) -> Status {
          Status result;
          ((result = result ? write_one(w, f, value) : result), ...);
          return result;
        },
        fields_);
  }

 private:
  std::size_t index_of(std::string_view key) const {
    for (std::size_t i = 0; i < size; ++i) {
      if (keys_[i] == key || (!aliases_[i].empty() && aliases_[i] == key)) return i;
    }
    return size;
  }

  template <class F>
  ReadStatus at(std::size_t i, F&& f) const {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      ReadStatus result;
      ((I == i ? (void)(result = f(std::get<I>(fields_))) : void()), ...);
      return result;
    }(std::index_sequence_for<Fields...>{});
  }

  template <class Owner, class M, class S>
  static ReadStatus read_into(const Field<Owner, M>& f, T& out, S source) {
    out.*f.member = QX_TRY(read_with<M>(source));
    return {};
  }

  template <class Owner, class M>
  static Status write_one(Writer& w, const Field<Owner, M>& f, const T& value) {
    const M& v = value.*f.member;
    if constexpr (is_optional_v<M>) {
      if (f.omit_absent && !v) return {};
    }
    return write_field(w, f.key, v);
  }

  std::string_view name_;
  std::string expecting_;
  std::tuple<Fields...> fields_;
  std::array<std::string_view, size> keys_{};
  std::array<std::string_view, size> aliases_{};
  bool arrays_ = true;
  bool arrays_in_trees_only_ = false;
  bool refuse_unknown_ = false;
};

template <class T, class... Fields>
RecordDescription<T, Fields...> record(std::string_view name, Fields... fields) {
  return RecordDescription<T, Fields...>(name, std::move(fields)...);
}

}  // namespace quorex::json
