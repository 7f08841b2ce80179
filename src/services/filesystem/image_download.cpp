/*
 * Fetches a picture over HTTP or HTTPS into memory and, for a download, hands the bytes on to be
 * saved under the best name at hand. The URL is parsed and its scheme checked before any request.
 * The same parsed handle then goes to the fetch, whose callbacks turn down a bad status or a type
 * that is not a picture. Limits and some of the error texts come from the caller.
 */
#include <curl/curl.h>

#include <memory>

#include "services/filesystem/external_image.h"
#include "services/filesystem/external_image_names.h"
#include "services/net/http_fetch.h"
#include "services/net/web_url.h"

namespace quorex::services {

namespace {

struct CurlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

ImageDownloadLimits remote_image_limits() {
  ImageDownloadLimits limits;
  limits.max_bytes = kRemoteImageMaxBytes;
  limits.too_large = "Remote image is too large to show";
  limits.wrong_scheme = "Only HTTP and HTTPS images can be loaded";
  return limits;
}

Result<FetchedImage> fetch_external_image(const std::string& url, const ImageDownloadLimits& limits) {
  std::unique_ptr<CURLU, CurlFree> parsed(curl_url());
  if (!parsed) return fail("Invalid image URL: out of memory");
  const CURLUcode parse = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  std::string scheme;
  if (parse == CURLUE_OK) {
    char* text = nullptr;
    // curl_url_get allocates the text, so it is copied into scheme and then released with
    // curl_free.
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text != nullptr) {
      scheme = ascii_lower(text);
      curl_free(text);
    }
  } else {
    // A URL the parser does not take may still name a scheme of its own ("data:").
    scheme = net::url_scheme(url);
    if (scheme.empty() || scheme == "http" || scheme == "https") {
      return fail(std::string("Invalid image URL: ") + curl_url_strerror(parse));
    }
  }
  if (scheme != "http" && scheme != "https") return fail(limits.wrong_scheme);

  net::HttpFetchOptions options;
  options.connect_timeout = limits.connect_timeout;
  options.stall_timeout = limits.stall_timeout;
  options.max_redirects = limits.max_redirects;
  options.max_body_bytes = limits.max_bytes;
  options.too_large = limits.too_large;
  options.user_agent = "quorex/" QUOREX_VERSION;
  // The header check writes into image by reference, so image has to outlive the fetch.
  FetchedImage image;
  net::ResponseChecks checks;
  checks.status = [](long status) -> std::optional<std::string> {
    if (status < 200 || status > 299) return "Failed to download image: HTTP " + std::to_string(status);
    return std::nullopt;
  };
  // A missing Content-Type is let through and leaves content_type unset. "Image/PNG; q=1" is cut
  // at the semicolon to "Image/PNG", passes because a lower-cased copy is compared, and is stored
  // in its own letter case. With no semicolon, find gives npos and substr keeps the whole value.
  checks.headers = [&](const net::HeaderLookup& header) -> std::optional<std::string> {
    if (auto type = header("Content-Type")) {
      const std::string_view essence = trim_blanks(std::string_view(*type).substr(0, type->find(';')));
      if (!ascii_lower(essence).starts_with("image/"))
        return "Dropped URL is not an image (" + std::string(essence) + ")";
      image.content_type = std::string(essence);
    }
    return std::nullopt;
  };
  auto fetched = net::http_fetch(parsed.get(), options, checks);
  if (!fetched) {
    using Stage = net::HttpFetchError::Stage;
    // A refusal's text goes out as it stands; the other two get a prefix telling whether the
    // failure came before the response or while reading it.
    switch (fetched.error().stage) {
      case Stage::Refused: return fail(fetched.error().text);
      case Stage::WhileReading: return fail("Failed to read downloaded image: " + fetched.error().text);
      case Stage::BeforeResponse: return fail("Failed to download image: " + fetched.error().text);
    }
  }
  image.bytes = std::move(fetched->body);
  return image;
}

Result<file_ops::FileOperation> download_external_image(const std::filesystem::path& dest_dir, std::string url,
                                                        std::optional<std::string> suggested_name,
                                                        const ImageDownloadLimits& limits) {
  // A failed fetch returns here, before anything is handed over for saving.
  auto image = QX_TRY(fetch_external_image(url, limits));
  std::optional<std::string> name = std::move(suggested_name);
  // A suggested name wins, then one from the URL, then one made from the content type. The URL is
  // still read here, so it is moved away only in the last call.
  if (!name) name = file_name_from_url(url);
  if (!name && image.content_type) name = dropped_image_file_name(*image.content_type);
  if (!name) name = "dropped-image";
  return save_external_image_bytes(dest_dir, *name, image.bytes, std::move(url));
}

}  // namespace quorex::services
