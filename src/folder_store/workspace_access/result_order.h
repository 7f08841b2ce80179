#pragma once

// The orders of the lists handed to the interface: byte order of UTF-8 texts, folded order
// (both texts in their full Unicode lower case, then byte order), and folded order with the
// byte order of the unfolded texts breaking ties. Every sort is stable.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/unicode.h"

#include "workspace/model/results.h"

namespace quorex::folder_store {

// Bytes as unsigned values; a proper prefix is less.
bool byte_order_less(std::string_view a, std::string_view b);
bool folded_order_less(std::string_view a, std::string_view b);
bool folded_exact_order_less(std::string_view a, std::string_view b);

// Sorts `items` by the text `key` gives each, under one of the three orders.
template <class T, class Key, class Less>
void stable_sort_by_text(std::vector<T>& items, Key key, Less less) {
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return less(key(a), key(b)); });
}

// Sorts `items` by the folded text `key` gives each, folding each text once; with
// `exact_ties`, equal folded texts fall back to the byte order of the unfolded ones.
template <class T, class Key>
void stable_sort_by_folded_text(std::vector<T>& items, Key key, bool exact_ties) {
  std::vector<std::pair<std::string, std::size_t>> folded;
  folded.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) folded.emplace_back(to_lower_full(key(items[i])), i);
  std::stable_sort(folded.begin(), folded.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return byte_order_less(a.first, b.first);
    return exact_ties && byte_order_less(key(items[a.second]), key(items[b.second]));
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& entry : folded) sorted.push_back(std::move(items[entry.second]));
  items = std::move(sorted);
}

// Search hits by path: folded order.
template <class T, class Key>
void sort_search_hits(std::vector<T>& hits, Key path) {
  stable_sort_by_folded_text(hits, path, false);
}

// The property browser's files by path: folded order with exact tie-break.
template <class T, class Key>
void sort_browser_files(std::vector<T>& files, Key path) {
  stable_sort_by_folded_text(files, path, true);
}

}  // namespace quorex::folder_store
