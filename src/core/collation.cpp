/*
 * Builds ICU sort keys at primary strength, so that texts can be ordered by comparing plain bytes,
 * and separately compares texts by UTF-16 code units. The constructor settles which collator is
 * used, and key() then works with that one.
 */
#include "core/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

namespace quorex {

struct BaseCollation::State {
  std::unique_ptr<icu::Collator> collator;
};

BaseCollation::BaseCollation(std::string_view locale) : state_(std::make_unique<State>()) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = icu::Locale::forLanguageTag(icu::StringPiece(locale.data(), locale.size()), status);
  // ICU calls return at once when handed a failing status, so an error from the tag is cleared
  // before the collator is made.
  status = U_ZERO_ERROR;
  state_->collator.reset(icu::Collator::createInstance(where, status));
  if (U_FAILURE(status) || !state_->collator) {
    status = U_ZERO_ERROR;
    state_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (state_->collator) state_->collator->setStrength(icu::Collator::PRIMARY);
}

BaseCollation::~BaseCollation() = default;
BaseCollation::BaseCollation(BaseCollation&&) noexcept = default;
BaseCollation& BaseCollation::operator=(BaseCollation&&) noexcept = default;

std::string BaseCollation::key(std::string_view utf8) const {
  if (!state_->collator) return std::string(utf8);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
  std::vector<uint8_t> out(64);
  // getSortKey returns the full length needed even when the buffer is too short: for a 100-byte
  // key this call reports 100 and the second one fills it.
  int32_t length = state_->collator->getSortKey(text, out.data(), static_cast<int32_t>(out.size()));
  if (length > static_cast<int32_t>(out.size())) {
    out.resize(static_cast<std::size_t>(length));
    length = state_->collator->getSortKey(text, out.data(), length);
  }
  // The key ends with its terminating zero, which orders a prefix first.
  return std::string(reinterpret_cast<const char*>(out.data()), length > 0 ? static_cast<std::size_t>(length) : 0);
}

// UTF-8 byte order would differ: U+1F600 starts with the unit D83D and so sorts before U+FF5E
// here, though its bytes sort after.
bool utf16_order_less(std::string_view a, std::string_view b) {
  if (a == b) return false;
  const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), a.size()));
  const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), b.size()));
  return ua.compare(ub) < 0;
}

}  // namespace quorex
