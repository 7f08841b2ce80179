/*
 * Resolves a page's request to an embedded interface file, names its content type and unpacks it.
 * A request path is cleaned, then tried against the table under several keys; the entry found
 * still points at compressed bytes, which decompress_asset() expands in a separate step. The table
 * views its keys and data rather than copying them, so the storage behind the entries must outlive
 * it.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/percent_encoding.h"
#include "core/utf8.h"

namespace quorex::shell {

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::vector<std::string> script_hashes)
    : script_hashes_(std::move(script_hashes)) {
  // The map's keys are views into the entries' own key text. When two entries share a key, emplace
  // keeps the first.
  by_key_.reserve(entries.size());
  for (const auto& entry : entries) by_key_.emplace(entry.key, entry);
}

// The pointer leads into the table itself and is good only while the table lives; null means no
// such key.
const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : &it->second;
}

// The query is cut before decoding, so an encoded question mark (%3F) stays part of the name. One
// trailing slash is dropped, which turns "/" into the empty name and "/settings/" into
// "/settings".
Result<ServedAsset> find_page_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find('?'));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (!is_valid_utf8(decoded)) return fail("asset not found: " + std::string(path));
  std::string_view name = decoded;
  if (name.empty()) {
    name = "index.html";
  } else if (name.starts_with('/')) {
    name.remove_prefix(1);
  }
  // Order decides: an exact file wins over a page of the same name. "/settings" tries "/settings",
  // "/settings.html", "/settings/index.html" and last "/index.html", so the failure below the loop
  // is reached only when the table has no "/index.html".
  const std::array<std::string, 4> candidates{"/" + std::string(name), "/" + std::string(name) + ".html",
                                              "/" + std::string(name) + "/index.html", "/index.html"};
  for (const auto& key : candidates) {
    if (const AssetEntry* entry = table.find(key)) {
      // The type comes from the key that matched, not from the request: "/settings" served by
      // "/settings.html" is sent as HTML.
      return ServedAsset{key, content_type_for(key), entry};
    }
  }
  return fail("asset not found: " + decoded);
}

Result<std::vector<std::uint8_t>> decompress_asset(const AssetEntry& entry) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return fail("Failed to start the Brotli decoder");
  std::vector<std::uint8_t> out;
  // A first guess of four times the compressed size, at least 4096 bytes: 1000 bytes in start with
  // 4096 out, 10000 with 40000. A wrong guess costs only a resize below.
  out.resize(std::max<std::size_t>(entry.size * 4, 4096));
  const std::uint8_t* next_in = entry.data;
  std::size_t available_in = entry.size;
  std::size_t total_out = 0;
  while (true) {
    // Worked out anew each round, because growing the vector may move its storage and leave the
    // old pointer dangling.
    std::uint8_t* next_out = out.data() + total_out;
    std::size_t available_out = out.size() - total_out;
    auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out,
                                                nullptr);
    total_out = static_cast<std::size_t>(next_out - out.data());
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Doubling keeps the bytes already written; total_out marks where the next round goes on.
      out.resize(out.size() * 2);
      continue;
    }
    // The whole entry was given at the start, so a decoder asking for more input has met a cut-off
    // stream, and that ends here like corrupt data.
    return fail("Failed to decompress " + std::string(entry.key) + ": " +
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
  // Drops the unused tail of the buffer, so the size is the number of decoded bytes.
  out.resize(total_out);
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".md", "text/markdown; charset=utf-8"},
      {".map", "application/json"},
  };
  // Compares the end of the path with each suffix, folding A-Z to lower case, so "/LOGO.PNG" is
  // image/png. The suffixes carry their dot, which keeps ".mjs" from matching ".js"; an unlisted
  // ending gets the generic binary type.
  for (const auto& [suffix, type] : kTypes) {
    if (path.size() >= suffix.size()) {
      auto tail = path.substr(path.size() - suffix.size());
      bool same = true;
      for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != suffix[i]) same = false;
      }
      if (same) return std::string(type);
    }
  }
  return "application/octet-stream";
}

}  // namespace quorex::shell
