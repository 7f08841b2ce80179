#pragma once

#include <string>
#include <string_view>

namespace quorex {

// Appends `text` to `out` with every character a Windows file name cannot hold (the nine
// characters " * / : < > ? \ |, C0 controls, DEL and C1 controls) replaced one for one by
// `replacement`. Invalid UTF-8 bytes pass through unchanged.
void replace_file_name_characters(std::string_view text, std::string_view replacement, std::string& out);

}  // namespace quorex
