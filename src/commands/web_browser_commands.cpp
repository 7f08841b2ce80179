/*
 * Turns web-page requests into calls on the WebBrowserViews kept in the app's state, with each
 * view found by its label. Commands that act on a page go through views_of first and then check
 * that the label exists, so a run without the desktop window and an unknown label give different
 * errors. Setting bounds and destroying are lenient instead: with no views or no such label they
 * succeed and do nothing.
 */
#include "commands/web_browser_commands.h"

#include <algorithm>

#include "services/net/web_url.h"
#include "shell/web_browser_views.h"

namespace quorex::commands {

namespace {

using shell::WebBrowserViews;
using shell::WebViewBounds;

std::string not_found(const std::string& label) { return "Web Browser webview '" + label + "' not found"; }

// The views of the desktop window; none in a browser-served run.
Result<std::shared_ptr<WebBrowserViews>> views_of(shell::App& app) {
  auto views = app.state<WebBrowserViews>();
  if (!views) return fail(kWebBrowserNeedsDesktop);
  return views;
}

// A view narrower or lower than 1 stays hidden: 0.5 by 300 gives false even when `visible` is
// true.
bool shown_for(double width, double height, bool visible) { return visible && width >= 1 && height >= 1; }

// When the parsed address equals the current one, navigate is not called, so the page keeps its
// state.
Status navigate_if_changed(WebBrowserViews& views, const std::string& label, const std::string& text) {
  auto url = QX_TRY(net::parse_web_browser_url(text));
  auto current = QX_TRY(views.current_url(label));
  if (current == url) return {};
  return views.navigate(label, url);
}

Status run_history_script(AppRef app, const std::string& label, const char* script) {
  auto views = QX_TRY(views_of(app));
  if (!views->exists(label)) return fail(not_found(label));
  return views->run_script(label, script);
}

}  // namespace

Status create_web_browser_webview_cmd(AppRef app, std::string window, std::string label,
                                      std::optional<std::string> url, double x, double y, double width,
                                      double height) {
  auto views = QX_TRY(views_of(app));
  const WebViewBounds bounds{x, y, width, height};
  // A label already in use makes this an update: the view is moved, sent to `url` only if that
  // differs, and shown.
  if (views->exists(label)) {
    QX_TRY_VOID(views->place(label, bounds, shown_for(width, height, true)));
    if (url) QX_TRY_VOID(navigate_if_changed(*views, label, *url));
    (void)views->show(label);
    return {};
  }
  // Only a new view must have an address; for an existing one a missing `url` leaves its page as
  // it is.
  if (!url || url->empty()) return fail("Web Browser webview requires an http(s) URL");
  auto parsed = QX_TRY(net::parse_web_browser_url(*url));
  return views->create(window, label, parsed, bounds, width >= 1 && height >= 1);
}

Status set_web_browser_webview_bounds_cmd(AppRef app, std::string, std::string label, double x, double y,
                                          double width, double height, bool visible) {
  auto views = app.get().state<WebBrowserViews>();
  // Bounds that arrive after the view was destroyed are dropped without an error.
  if (!views || !views->exists(label)) return {};
  return views->place(label, {x, y, width, height}, shown_for(width, height, visible));
}

Status navigate_web_browser_webview_cmd(AppRef app, std::string, std::string label, std::string url) {
  auto views = QX_TRY(views_of(app));
  if (!views->exists(label)) return fail(not_found(label));
  auto parsed = QX_TRY(net::parse_web_browser_url(url));
  return views->navigate(label, parsed);
}

Status web_browser_go_back_cmd(AppRef app, std::string, std::string label) {
  return run_history_script(app, label, "history.back()");
}

Status web_browser_go_forward_cmd(AppRef app, std::string, std::string label) {
  return run_history_script(app, label, "history.forward()");
}

Status web_browser_reload_cmd(AppRef app, std::string, std::string label) {
  auto views = QX_TRY(views_of(app));
  if (!views->exists(label)) return fail(not_found(label));
  return views->reload(label);
}

Status destroy_web_browser_webview_cmd(AppRef app, std::string, std::string label) {
  auto views = app.get().state<WebBrowserViews>();
  // Destroying a view that is already gone succeeds, so a caller can clean up without tracking
  // whether it was made.
  if (!views || !views->exists(label)) return {};
  return views->close(label);
}

Result<net::LinkPreview> fetch_link_preview_cmd(std::string url) { return net::fetch_link_preview(std::move(url)); }

}  // namespace quorex::commands
