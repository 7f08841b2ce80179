#pragma once

// A folder's entries as one value that never changes once made, shared by its session, the
// opens that answer it and the changes sent from it: handing it on copies no entry, and a
// changed listing is a new one.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "json/json.h"
#include "services/files/file_entry.h"

namespace quorex::directory_runtime {

using files::FileEntry;

class SharedListing {
 public:
  SharedListing() = default;
  // Implicit: a listing is made from its entries.
  SharedListing(std::vector<FileEntry> entries)
      : entries_(std::make_shared<const std::vector<FileEntry>>(std::move(entries))) {}

  const std::vector<FileEntry>& get() const { return entries_ ? *entries_ : empty_entries(); }
  const std::vector<FileEntry>& operator*() const { return get(); }
  const std::vector<FileEntry>* operator->() const { return &get(); }

  std::size_t size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  const FileEntry& operator[](std::size_t i) const { return get()[i]; }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }

 private:
  static const std::vector<FileEntry>& empty_entries() {
    static const std::vector<FileEntry> none;
    return none;
  }

  std::shared_ptr<const std::vector<FileEntry>> entries_;
};

}  // namespace quorex::directory_runtime

namespace quorex::json {

template <>
struct Write<directory_runtime::SharedListing> {
  static Status write(Writer& w, const directory_runtime::SharedListing& listing) {
    return write_with(w, listing.get());
  }
};

}  // namespace quorex::json
