/*
 * Performs one HTTP transfer with libcurl on the calling thread and returns the status and body,
 * or an error naming the stage at which it ended. The callbacks share one Transfer on the stack of
 * http_fetch: the header callback runs the caller's checks once the final response's headers are
 * complete, the body callback collects bytes up to the limit, and the progress callback ends a
 * stalled transfer. A callback stops libcurl through its return value and leaves the reason in the
 * Transfer, which is read after the transfer returns.
 */
#include "services/net/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace quorex::net {

namespace {

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    // Bytes from 0x80 up are rejected whether char is signed or not: they are either negative and
    // below 0x20, or above 0x7E.
    if ((c < 0x20 || c > 0x7E) && c != '\t') return false;
  }
  return true;
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a Content-Length text announces more than `limit` bytes.
bool announces_more_than(std::string_view length, std::size_t limit) {
  if (length.starts_with('+')) length.remove_prefix(1);
  if (length.empty()) return false;
  std::uint64_t value = 0;
  for (char c : length) {
    // A malformed length is not refused here; the body callback still counts the bytes that really
    // arrive.
    if (c < '0' || c > '9') return false;
    // Stopping once the limit is passed keeps a long run of digits from growing the value further.
    // With a limit of 100, "1000" reaches 100 after three digits, becomes 1000 with the fourth and
    // is reported by the final comparison.
    if (value > limit) return true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > limit;
}

std::optional<std::string> header_value(CURL* handle, const char* name) {
  curl_header* header = nullptr;
  // Request -1 selects the last response of a redirect chain, and index 0 the first header of that
  // name. The value is copied below because libcurl owns the memory and may reuse it.
  if (curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) {
    return std::nullopt;
  }
  if (!is_visible_ascii(header->value)) return std::nullopt;
  return std::string(header->value);
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  CURL* handle = nullptr;
  const HttpFetchOptions* options = nullptr;
  const ResponseChecks* checks = nullptr;
  // Starts at construction, so time spent connecting counts towards the stall limit as well.
  Clock::time_point last_arrival = Clock::now();
  bool stalled = false;
  bool answered = false;               // the final response's headers have been checked
  std::optional<std::string> refusal;  // why the transfer was ended on purpose
  std::string body;
};

long status_of(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// The checks of the final response, before any of its body is kept.
std::optional<std::string> check_response(Transfer& transfer) {
  const HeaderLookup header = [&](const char* name) { return header_value(transfer.handle, name); };
  // The first refusal wins, in the order status, announced length, header check. The caller's
  // checks may each be unset.
  if (transfer.checks->status) {
    if (auto refusal = transfer.checks->status(status_of(transfer.handle))) return refusal;
  }
  if (auto length = header("Content-Length")) {
    if (announces_more_than(trim_ascii(*length), transfer.options->max_body_bytes)) return transfer.options->too_large;
  }
  if (transfer.checks->headers) return transfer.checks->headers(header);
  return std::nullopt;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->last_arrival = Clock::now();
  const std::string_view line(data, bytes);
  // libcurl hands over one header line per call, and the blank line marks the end of a response's
  // headers, when status and headers can be looked up.
  if (line != "\r\n" && line != "\n") return bytes;
  long status = status_of(transfer->handle);
  // Interim answers and redirects that the client follows are not the final answer.
  if (status / 100 == 1) return bytes;
  // A 3xx without a Location, such as 304, can't be followed and is therefore treated as final.
  if (status / 100 == 3 && header_value(transfer->handle, "Location")) return bytes;
  transfer->answered = true;
  transfer->refusal = check_response(*transfer);
  // Returning 0 differs from the blank line's one or two bytes, which makes libcurl abort the
  // transfer.
  return transfer->refusal ? 0 : bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer->last_arrival = Clock::now();
  // If no final response has been settled by the time body data comes, the checks run here, before
  // a byte is kept.
  if (!transfer->answered) {
    transfer->answered = true;
    transfer->refusal = check_response(*transfer);
    if (transfer->refusal) return 0;
  }
  // A body of exactly the limit passes: with a limit of 10 and 8 bytes held, 2 more are accepted
  // and 3 are refused.
  if (transfer->body.size() + bytes > transfer->options->max_body_bytes) {
    transfer->refusal = transfer->options->too_large;
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Ends a transfer on which nothing has arrived for the stall limit, whether it waits for the
// answer or for more of the body.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // Non-zero aborts the transfer. libcurl calls this about once a second while idle, so a stall
  // may be noticed slightly after its limit.
  if (Clock::now() - transfer->last_arrival < transfer->options->stall_timeout) return 0;
  transfer->stalled = true;
  return 1;
}

}  // namespace

Result<HttpResponse, HttpFetchError> http_fetch(CURLU* url, const HttpFetchOptions& options,
                                                const ResponseChecks& checks) {
  static std::once_flag initialised;
  // Global set-up must happen once, even when several threads make their first fetch together.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  using Stage = HttpFetchError::Stage;
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return tl::unexpected(HttpFetchError{Stage::BeforeResponse, "the HTTP client could not start"});
  CURL* handle = curl.get();
  Transfer transfer;
  transfer.handle = handle;
  transfer.options = &options;
  transfer.checks = &checks;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_CURLU, url);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps a redirect from leading to another scheme, such as file.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, options.max_redirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  if (options.total_timeout) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout->count()));
  curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  // Progress reporting is off by default; without this line on_progress would not be called and
  // stalls would go unnoticed.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // runs on worker threads
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(handle);
  // Looked at before the code, because a refusal surfaces in libcurl as a plain write error that
  // would hide the real reason.
  if (transfer.refusal) return tl::unexpected(HttpFetchError{Stage::Refused, *transfer.refusal});
  if (code != CURLE_OK) {
    // A stall likewise appears as a callback abort, so its own message comes first. The zeroed
    // buffer shows whether libcurl wrote any detail; otherwise the code's general text is used.
    std::string cause = transfer.stalled
                            ? "nothing arrived for " + std::to_string(options.stall_timeout.count()) + " ms"
                            : (error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code)));
    return tl::unexpected(HttpFetchError{transfer.answered ? Stage::WhileReading : Stage::BeforeResponse, cause});
  }
  // A transfer can succeed without either callback having settled on a final response, so the
  // checks are made up for here.
  if (!transfer.answered) {
    transfer.answered = true;
    if (auto refusal = check_response(transfer)) return tl::unexpected(HttpFetchError{Stage::Refused, *refusal});
  }
  // An HTTP error status such as 404 is returned as a normal response unless the caller's status
  // check refuses it.
  return HttpResponse{status_of(handle), std::move(transfer.body)};
}

}  // namespace quorex::net
