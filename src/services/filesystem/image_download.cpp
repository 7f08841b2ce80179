#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "lib/external_image_names.h"
#include "services/filesystem/external_image.h"

namespace quorex::services {

namespace {

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    if ((c < 0x20 || c > 0x7E) && c != '\t') return false;
  }
  return true;
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The scheme of "<scheme>:..." text, lower-cased; empty when the text has no scheme.
std::string scheme_of(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return {};
  }
  return ascii_lower(text.substr(0, colon));
}

// Whether a Content-Length text announces more than the import accepts.
bool announces_too_many_bytes(std::string_view length) {
  if (length.starts_with('+')) length.remove_prefix(1);
  if (length.empty()) return false;
  std::uint64_t value = 0;
  for (char c : length) {
    if (c < '0' || c > '9') return false;
    if (value > kExternalImageMaxBytes) return true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > kExternalImageMaxBytes;
}

std::optional<std::string> header_value(CURL* handle, const char* name) {
  curl_header* header = nullptr;
  if (curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) {
    return std::nullopt;
  }
  return std::string(header->value);
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  CURL* handle = nullptr;
  std::chrono::milliseconds stall_limit{0};
  Clock::time_point last_arrival = Clock::now();
  bool stalled = false;
  bool answered = false;               // the final response's headers have been checked
  std::optional<std::string> refusal;  // why the transfer was ended on purpose
  std::optional<std::string> content_type;
  std::string body;
};

// The checks of the final response, before any of its body is kept.
std::optional<std::string> check_response(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return "Failed to download image: HTTP " + std::to_string(status);
  if (auto length = header_value(transfer.handle, "Content-Length"); length && is_visible_ascii(*length)) {
    if (announces_too_many_bytes(trim_ascii(*length))) return "Image is too large to import";
  }
  if (auto type = header_value(transfer.handle, "Content-Type"); type && is_visible_ascii(*type)) {
    const std::string_view essence = trim_ascii(std::string_view(*type).substr(0, type->find(';')));
    if (!ascii_lower(essence).starts_with("image/")) {
      return "Dropped URL is not an image (" + std::string(essence) + ")";
    }
    transfer.content_type = std::string(essence);
  }
  return std::nullopt;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->last_arrival = Clock::now();
  const std::string_view line(data, bytes);
  if (line != "\r\n" && line != "\n") return bytes;
  long status = 0;
  curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  // Interim answers and redirects that the client follows are not the image's answer.
  if (status / 100 == 1) return bytes;
  if (status / 100 == 3 && header_value(transfer->handle, "Location")) return bytes;
  transfer->answered = true;
  transfer->refusal = check_response(*transfer);
  return transfer->refusal ? 0 : bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->last_arrival = Clock::now();
  if (!transfer->answered) {
    transfer->answered = true;
    transfer->refusal = check_response(*transfer);
    if (transfer->refusal) return 0;
  }
  if (transfer->body.size() + bytes > kExternalImageMaxBytes) {
    transfer->refusal = "Image is too large to import";
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Ends a transfer on which nothing has arrived for the stall limit, whether it waits for
// the answer or for more of the body.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (Clock::now() - transfer->last_arrival < transfer->stall_limit) return 0;
  transfer->stalled = true;
  return 1;
}

}  // namespace

Result<file_ops::FileOperation> download_external_image(const std::filesystem::path& dest_dir, std::string url,
                                                        std::optional<std::string> suggested_name,
                                                        const ImageDownloadLimits& limits) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURLU, CurlFree> parsed(curl_url());
  if (!parsed) return fail("Invalid image URL: out of memory");
  const CURLUcode parse = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  std::string scheme;
  if (parse == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text != nullptr) {
      scheme = ascii_lower(text);
      curl_free(text);
    }
  } else {
    // A URL the parser does not take may still name a scheme of its own ("data:").
    scheme = scheme_of(url);
    if (scheme.empty() || scheme == "http" || scheme == "https") {
      return fail(std::string("Invalid image URL: ") + curl_url_strerror(parse));
    }
  }
  if (scheme != "http" && scheme != "https") return fail("Only HTTP and HTTPS image URLs can be imported");

  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return fail("Failed to download image: the HTTP client could not start");
  CURL* handle = curl.get();
  Transfer transfer;
  transfer.handle = handle;
  transfer.stall_limit = limits.stall_timeout;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_CURLU, parsed.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, limits.max_redirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // runs on worker threads
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "quorex/" QUOREX_VERSION);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(handle);
  if (transfer.refusal) return fail(*transfer.refusal);
  if (code != CURLE_OK) {
    const std::string cause = transfer.stalled
                                  ? "nothing arrived for " + std::to_string(limits.stall_timeout.count()) + " ms"
                                  : (error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code)));
    if (transfer.answered) return fail("Failed to read downloaded image: " + cause);
    return fail("Failed to download image: " + cause);
  }
  if (!transfer.answered) {
    transfer.answered = true;
    if (auto refusal = check_response(transfer)) return fail(*refusal);
  }

  std::optional<std::string> name = std::move(suggested_name);
  if (!name) name = file_name_from_url(url);
  if (!name && transfer.content_type) name = dropped_image_file_name(*transfer.content_type);
  if (!name) name = "dropped-image";
  return save_external_image_bytes(dest_dir, *name, transfer.body, std::move(url));
}

}  // namespace quorex::services
