#pragma once

// The order of texts in a locale at base strength (case and accents aside), as the interface's
// `Intl.Collator(locale, { sensitivity: 'base' })` orders them: both use ICU's collation.

#include <memory>
#include <string>
#include <string_view>

namespace quorex {

class BaseCollation {
 public:
  // The collation of `locale` (a BCP 47 tag such as "en-US"); an unknown tag falls back to the
  // root collation, as ICU's does.
  explicit BaseCollation(std::string_view locale);
  ~BaseCollation();
  BaseCollation(BaseCollation&&) noexcept;
  BaseCollation& operator=(BaseCollation&&) noexcept;

  // A key whose byte order is the collation's order of the UTF-8 texts; equal keys for texts
  // equal at base strength.
  std::string key(std::string_view utf8) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The order of JavaScript's `<` on strings: UTF-16 code units, a proper prefix first.
bool utf16_order_less(std::string_view a, std::string_view b);

}  // namespace quorex
