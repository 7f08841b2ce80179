/*
 * Fetches one URL with a blocking libcurl transfer and gathers the body in memory up to a limit.
 * `http_get` sets up the handle and lends a `Sink` to `collect`, which libcurl calls for each
 * piece of the body; the first piece triggers `report_start`, which decides whether the caller's
 * callbacks hear about this answer. The callbacks run on the thread that called `http_get`, and
 * may already have run when the transfer later fails.
 */
#include "shell/plugins/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quorex::shell {

namespace {

// One deleter for both libcurl types; the overload is picked by the pointer type.
struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State of one transfer. It refers to the request rather than copying it, so it must not outlive
// the `http_get` call.
struct Sink {
  const HttpGet& request;
  CURL* handle;
  std::string body;
  bool too_large = false;
  bool started = false;
  bool reporting = false;
};

// The body of a redirect that is followed never reaches here, so the first piece is the answer's.
void report_start(Sink& sink) {
  sink.started = true;
  long status = 0;
  curl_easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
  // Decided once per transfer: a 404 body is still collected and returned, but neither callback
  // sees it.
  sink.reporting = status >= 200 && status < 300 && (sink.request.on_start || sink.request.on_chunk);
  if (!sink.reporting || !sink.request.on_start) return;
  // libcurl reports -1 when the server announced no length, which becomes an empty optional.
  curl_off_t length = -1;
  curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  sink.request.on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  // Tested before appending, so the body never exceeds the limit: with max_bytes at 1000 and 900
  // bytes held, a piece of 100 is kept and one of 101 ends the transfer.
  if (sink->body.size() + bytes > sink->request.max_bytes) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  if (!sink->started) report_start(*sink);
  sink->body.append(data, bytes);
  if (sink->reporting && sink->request.on_chunk) sink->request.on_chunk(bytes);
  return bytes;
}

}  // namespace

Result<HttpAnswer> http_get(const HttpGet& request) {
  // curl_global_init is not thread-safe; every later easy handle relies on it.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return fail(request.url + ": the HTTP client could not start");
  std::unique_ptr<curl_slist, CurlFree> headers;
  for (const auto& [name, value] : request.headers) {
    // On failure the append returns null and leaves the old list intact, still owned by `headers`.
    curl_slist* grown = curl_slist_append(headers.get(), (name + ": " + value).c_str());
    if (grown == nullptr) return fail(request.url + ": out of memory");
    (void)headers.release();
    // The grown list contains the old nodes, so ownership is released first; a plain reset would
    // free nodes that are still in use.
    headers.reset(grown);
  }
  CURL* handle = curl.get();
  Sink sink{request, handle};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // libcurl does not copy this list, so `headers` has to live until the transfer is over.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // called from worker threads
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "quorex/" QUOREX_VERSION);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(handle);
  // Comes before the general check because returning 0 from `collect` also makes libcurl report a
  // write error, whose text would hide the real reason.
  if (sink.too_large)
    return fail(request.url + ": the answer is larger than " + std::to_string(request.max_bytes) + " bytes");
  // The buffer starts out empty, so an empty one means libcurl left no detail and the generic text
  // for the code is used.
  if (code != CURLE_OK) return fail(request.url + ": " + (error[0] != '\0' ? error : curl_easy_strerror(code)));
  if (!sink.started) report_start(sink);  // an empty body
  HttpAnswer answer;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace quorex::shell
