/*
 * Keeps a registry of labelled web views placed inside windows and turns their WebKit signals into
 * program events. The public methods do their work through on_main, so a caller on another thread
 * blocks until the main thread is done. create puts a view into the window's fixed layer and gives
 * its signals a shared ViewContext; the "destroy" signal takes the view off the map, whether close
 * or the window ended it. Navigations, new windows and download names are settled by the net
 * functions, and the outcome reaches the program through EventSink.
 */
#include "shell/gtk/gtk_web_views.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "json/json.h"
#include "services/net/web_browser_policy.h"
#include "services/net/web_url.h"
#include "shell/gtk/gtk_main_thread.h"

namespace quorex::shell {

// Shared between the registry and each ViewContext, so it can outlive the GtkWebViews object. The
// two references must stay valid as long as a view can still signal.
struct GtkWebViews::Impl {
  GtkWindows& windows;
  EventSink& events;
  WebKitWebContext* context = nullptr;
  std::map<std::string, WebKitWebView*> views;  // the views this registry made; main thread only
};

namespace {

// Held by the view's signals; it keeps the registry alive as long as a view can call back.
struct ViewContext {
  std::shared_ptr<GtkWebViews::Impl> impl;
  std::string label;
};

std::string url_payload(const std::string& url) { return json::Value{{"url", url}}.dump(); }

void emit_navigated(ViewContext* ctx, WebKitWebView* view, const std::string& title) {
  const char* uri = webkit_web_view_get_uri(view);
  // A view without an address, or with one that parse_url rejects, is reported as "about:blank".
  auto parsed = net::parse_url(uri != nullptr ? uri : "");
  // Written in the event's own key order.
  std::string text = "{\"label\":" + json::Value(ctx->label).dump() +
                     ",\"url\":" + json::Value(parsed ? *parsed : std::string("about:blank")).dump() +
                     ",\"title\":" + json::Value(title).dump() + "}";
  ctx->impl->events.emit_all("web-browser-navigated", text);
}

// TRUE tells WebKit that the decision was taken here; FALSE leaves it to the default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* ctx = static_cast<ViewContext*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show is saved as a download.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // The cast below is valid only for these two decision types.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No window is opened here. An accepted address is announced as an event, and the request is
    // dropped either way.
    if (auto target = net::web_browser_new_window_url(url))
      ctx->impl->events.emit_all("web-browser-new-window", url_payload(*target));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto decided = net::allow_web_browser_navigation(url);
  // The two answers are independent: an address can be announced for the system whether or not the
  // view may load it.
  if (decided.os_url) ctx->impl->events.emit_all("web-browser-os-url", url_payload(*decided.os_url));
  if (decided.allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Null tells WebKit that no new view is provided, so a script cannot open one either.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* title = webkit_web_view_get_title(view);
  emit_navigated(static_cast<ViewContext*>(data), view, title != nullptr ? title : "");
}

// A finished load is reported with an empty title. The real title travels in the events from
// on_title, so one page can cause several events.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) emit_navigated(static_cast<ViewContext*>(data), view, "");
}

// The file name comes from the download's address; the name WebKit suggests is not used.
gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  auto dir = net::web_browser_downloads_dir();
  // Without a downloads folder the choice is left to WebKit's default.
  if (!dir) return FALSE;
  auto path = net::choose_web_browser_download_path(*dir, uri != nullptr ? uri : "");
  if (!path) {
    // Every name is taken: nothing is written over.
    webkit_download_cancel(download);
    return TRUE;
  }
  gchar* file_uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  // If a file takes the chosen name before the download creates its own, the download fails
  // instead of replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, file_uri);
  g_free(file_uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Connected as soon as a download starts, before WebKit asks where to save it.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

void apply_bounds(WebKitWebView* view, WebViewBounds bounds, bool shown) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* layer = gtk_widget_get_parent(widget);
  // Only a GtkFixed can place a child by coordinates; under any other parent just the size and
  // visibility are applied.
  if (layer != nullptr && GTK_IS_FIXED(layer)) {
    gtk_fixed_move(GTK_FIXED(layer), widget, static_cast<int>(std::lround(bounds.x)),
                   static_cast<int>(std::lround(bounds.y)));
  }
  // Positions round to the nearest pixel but sizes round up, so a width of 300.2 becomes 301. Zero
  // or negative sizes become 1.
  gtk_widget_set_size_request(widget, static_cast<int>(std::ceil(std::max(bounds.width, 1.0))),
                              static_cast<int>(std::ceil(std::max(bounds.height, 1.0))));
  if (shown) {
    gtk_widget_show(widget);
  } else {
    gtk_widget_hide(widget);
  }
}

}  // namespace

GtkWebViews::GtkWebViews(GtkWindows& windows, EventSink& events, std::optional<std::filesystem::path> data_dir)
    : impl_(std::make_shared<Impl>(Impl{windows, events, nullptr, {}})) {
  on_main([&] {
    WebKitWebsiteDataManager* manager = nullptr;
    if (data_dir) {
      // Named strings, because their c_str() pointers must last until the manager has been built.
      const std::string data = data_dir->string();
      const std::string cache = (*data_dir / "cache").string();
      manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                cache.c_str(), nullptr);
    } else {
      // With no folder given, WebKit uses its default locations.
      manager = webkit_website_data_manager_new(nullptr);
    }
    impl_->context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps its own reference to the manager.
    g_object_unref(manager);
    g_signal_connect(impl_->context, "download-started", G_CALLBACK(on_download_started), nullptr);
  });
}

// The views go with their windows; the context lives as long as the process.
GtkWebViews::~GtkWebViews() = default;

bool GtkWebViews::exists(const std::string& label) {
  return on_main([&] { return impl_->views.contains(label); });
}

Status GtkWebViews::create(const std::string& window, const std::string& label, const std::string& url,
                           WebViewBounds bounds, bool shown) {
  return on_main([&]() -> Status {
    // Labels are shared with windows, so both are searched. The check and the insertion happen in
    // one run on the main thread, so two callers cannot both take the same label.
    if (impl_->views.contains(label) || impl_->windows.exists(label))
      return fail("a webview with label `" + label + "` already exists");
    auto* layer = static_cast<GtkWidget*>(impl_->windows.child_view_layer(window));
    if (layer == nullptr) return fail("window `" + window + "` not found");
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(impl_->context));
    // This copy of impl_ is what keeps the registry alive for the view's callbacks.
    auto* ctx = new ViewContext{impl_, label};
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), ctx);
    g_signal_connect(view, "create", G_CALLBACK(on_create), ctx);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), ctx);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), ctx);
    // A view that goes with its window leaves the registry, so its label is free again.
    g_signal_connect_data(
        view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
          auto* ctx = static_cast<ViewContext*>(data);
          ctx->impl->views.erase(ctx->label);
        }),
        ctx, [](gpointer data, GClosure*) { delete static_cast<ViewContext*>(data); }, GConnectFlags(0));
    gtk_fixed_put(GTK_FIXED(layer), GTK_WIDGET(view), static_cast<int>(std::lround(bounds.x)),
                  static_cast<int>(std::lround(bounds.y)));
    // Entered before the load starts, so the label can already be found when the first events go
    // out.
    impl_->views[label] = view;
    apply_bounds(view, bounds, shown);
    webkit_web_view_load_uri(view, url.c_str());
    return {};
  });
}

namespace {
// The lookup and fn share one run on the main thread, so the view cannot be destroyed between
// them. An unknown label fails without calling fn.
template <class Fn>
Status with_view(GtkWebViews::Impl& impl, const std::string& label, Fn&& fn) {
  return on_main([&]() -> Status {
    auto it = impl.views.find(label);
    if (it == impl.views.end()) return fail("Web Browser webview '" + label + "' not found");
    return fn(it->second);
  });
}
}  // namespace

Status GtkWebViews::place(const std::string& label, WebViewBounds bounds, bool shown) {
  return with_view(*impl_, label, [&](WebKitWebView* view) -> Status {
    apply_bounds(view, bounds, shown);
    return {};
  });
}

// Leaves position and size as the last create or place set them.
Status GtkWebViews::show(const std::string& label) {
  return with_view(*impl_, label, [](WebKitWebView* view) -> Status {
    gtk_widget_show(GTK_WIDGET(view));
    return {};
  });
}

Result<std::string> GtkWebViews::current_url(const std::string& label) {
  // Does its own lookup, since with_view can return only a Status.
  return on_main([&]() -> Result<std::string> {
    auto it = impl_->views.find(label);
    if (it == impl_->views.end()) return fail("Web Browser webview '" + label + "' not found");
    const char* uri = webkit_web_view_get_uri(it->second);
    // Copied while still on the main thread, because the string belongs to the view. A view with
    // no address gives an empty string.
    return std::string(uri != nullptr ? uri : "");
  });
}

Status GtkWebViews::navigate(const std::string& label, const std::string& url) {
  return with_view(*impl_, label, [&](WebKitWebView* view) -> Status {
    // Success means only that the load was requested; how it goes shows in the view's signals.
    webkit_web_view_load_uri(view, url.c_str());
    return {};
  });
}

Status GtkWebViews::reload(const std::string& label) {
  return with_view(*impl_, label, [](WebKitWebView* view) -> Status {
    webkit_web_view_reload(view);
    return {};
  });
}

Status GtkWebViews::run_script(const std::string& label, const std::string& script) {
  return with_view(*impl_, label, [&](WebKitWebView* view) -> Status {
    // The script is measured up to its NUL by the -1. With no callback given, its result and its
    // errors are not reported, and the call returns without waiting for it.
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return {};
  });
}

Status GtkWebViews::close(const std::string& label) {
  return with_view(*impl_, label, [](WebKitWebView* view) -> Status {
    // Runs the "destroy" handler at once, which erases the map entry with_view has just found.
    // That works because the view was passed by value and the iterator is not used again.
    gtk_widget_destroy(GTK_WIDGET(view));
    return {};
  });
}

}  // namespace quorex::shell
