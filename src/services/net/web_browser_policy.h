#pragma once

// What the web-browser views allow: which navigations stay in the view, which go to the
// interface as events, and where a download is saved.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorex::net {

struct NavigationDecision {
  bool allow = false;
  std::optional<std::string> os_url;  // a mailto or tel address for "web-browser-os-url"
};

// http and https stay; "about:blank" stays; mailto and tel go to the system; the rest is refused.
NavigationDecision allow_web_browser_navigation(std::string_view url);

// The address for "web-browser-new-window" (http and https only); the view never opens a window.
std::optional<std::string> web_browser_new_window_url(std::string_view url);

// The last path segment of `url` made a safe file name, or "download".
std::string web_browser_download_name(std::string_view url);

// The user's Downloads folder: XDG_DOWNLOAD_DIR when it is set to an absolute path, else the
// system's user folder of that kind.
std::optional<std::filesystem::path> web_browser_downloads_dir();

// The first free "<name>", "<stem> (1)<ext>" ... "<stem> (9999)<ext>" in `dir`; none when all
// are taken, so no file is ever written over.
std::optional<std::filesystem::path> choose_web_browser_download_path(const std::filesystem::path& dir,
                                                                      std::string_view url);

}  // namespace quorex::net
