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

#include "workspace/model/property.h"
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

// Search hits by path: folded order.
template <class T, class Key>
void sort_search_hits(std::vector<T>& hits, Key path) {
  stable_sort_by_text(hits, path, folded_order_less);
}

// The property browser's files by path: folded order with exact tie-break. Each path is folded
// once, not at every comparison.
template <class T, class Key>
void sort_browser_files(std::vector<T>& files, Key path) {
  std::vector<std::pair<std::string, std::size_t>> folded;
  folded.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) folded.emplace_back(to_lower_full(path(files[i])), i);
  std::stable_sort(folded.begin(), folded.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return byte_order_less(a.first, b.first);
    return byte_order_less(path(files[a.second]), path(files[b.second]));
  });
  std::vector<T> sorted;
  sorted.reserve(files.size());
  for (const auto& entry : folded) sorted.push_back(std::move(files[entry.second]));
  files = std::move(sorted);
}

// The property browser's options by value: folded order with exact tie-break.
void sort_browser_options(std::vector<workspace::PropertyOption>& options);

}  // namespace quorex::folder_store
