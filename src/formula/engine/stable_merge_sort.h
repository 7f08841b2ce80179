#pragma once

// A stable sort that finishes on any comparison, consistent or not, and returns every item
// exactly once; std::sort and std::stable_sort promise neither for a comparison that is not
// a strict weak order (mixed kinds, NaN).

#include <cstddef>
#include <utility>
#include <vector>

namespace quorex::formula {

template <class T, class Less>
void stable_merge_sort(std::vector<T>& items, Less less) {
  const std::size_t n = items.size();
  if (n <= 20) {
    for (std::size_t i = 1; i < n; ++i) {
      T item = std::move(items[i]);
      std::size_t j = i;
      while (j > 0 && less(item, items[j - 1])) {
        items[j] = std::move(items[j - 1]);
        --j;
      }
      items[j] = std::move(item);
    }
    return;
  }
  std::vector<T> buffer;
  buffer.reserve(n);
  // Bottom-up: runs of 16 by insertion, then merges of doubling width.
  constexpr std::size_t kRun = 16;
  for (std::size_t lo = 0; lo < n; lo += kRun) {
    std::size_t hi = std::min(lo + kRun, n);
    for (std::size_t i = lo + 1; i < hi; ++i) {
      T item = std::move(items[i]);
      std::size_t j = i;
      while (j > lo && less(item, items[j - 1])) {
        items[j] = std::move(items[j - 1]);
        --j;
      }
      items[j] = std::move(item);
    }
  }
  for (std::size_t width = kRun; width < n; width *= 2) {
    buffer.clear();
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      std::size_t mid = std::min(lo + width, n);
      std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid;
      // Take from the right only when it is strictly less, so equal items keep their order.
      while (a < mid && b < hi) buffer.push_back(std::move(less(items[b], items[a]) ? items[b++] : items[a++]));
      while (a < mid) buffer.push_back(std::move(items[a++]));
      while (b < hi) buffer.push_back(std::move(items[b++]));
    }
    for (std::size_t i = 0; i < n; ++i) items[i] = std::move(buffer[i]);
  }
}

}  // namespace quorex::formula
