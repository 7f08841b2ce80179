/*
 * Declares the commands that create, place, steer and close embedded web views, plus one that
 * needs nothing but an address. The view commands take the app, from whose state the views are
 * looked up, and the label given at creation, by which later calls reach the same view.
 */
#pragma once

// Web pages in a tab or panel (child views of the calling window) and link previews.

#include <functional>
#include <optional>
#include <string>

#include "core/result.h"
#include "services/net/link_preview.h"
#include "shell/app.h"

namespace quorex::commands {

using AppRef = std::reference_wrapper<shell::App>;

inline constexpr const char* kWebBrowserNeedsDesktop = "Web Browser views need the desktop window";

// Calling it again with a live label updates that view instead; `url` may be left out only then.
Status create_web_browser_webview_cmd(AppRef app, std::string window, std::string label,
                                      std::optional<std::string> url, double x, double y, double width,
                                      double height);
Status set_web_browser_webview_bounds_cmd(AppRef app, std::string window, std::string label, double x, double y,
                                          double width, double height, bool visible);
Status navigate_web_browser_webview_cmd(AppRef app, std::string window, std::string label, std::string url);
Status web_browser_go_back_cmd(AppRef app, std::string window, std::string label);
Status web_browser_go_forward_cmd(AppRef app, std::string window, std::string label);
Status web_browser_reload_cmd(AppRef app, std::string window, std::string label);
Status destroy_web_browser_webview_cmd(AppRef app, std::string window, std::string label);

Result<net::LinkPreview> fetch_link_preview_cmd(std::string url);

}  // namespace quorex::commands
