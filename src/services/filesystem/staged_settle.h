#pragma once

#include <filesystem>

namespace quorex::services {

// Settles what writers killed in `folder` left under staged names (see core/staged_name.h), by
// each name's kind: an old item a replace set aside takes its name back when the name is free
// (the new one never took it), else it goes to the trash; staged files, copies and folders no
// live writer holds are removed; stages a journal names are left to its recovery. Run at the next write there. Failures are ignored.
void settle_staged_names(const std::filesystem::path& folder);

}  // namespace quorex::services
