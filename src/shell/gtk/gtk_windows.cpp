/*
 * Runs the program's top-level windows on GTK 3, each holding one WebKit page with a pass-through
 * layer above it for child views. Window state sits in one map keyed by label; most public calls
 * go through on_main, look the label up there and fail with "window not found" when it is gone.
 * Creating a window asks the boot hook for its origin, script and address, builds the widgets,
 * connects the signals, and only then starts the page load, which may wait for the origin's
 * content rules to compile. A window leaves the map in its destroy signal, however it was closed,
 * and the hooks are told from there.
 */
#include "shell/gtk/gtk_windows.h"

#include <gtk/gtk.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include <cstdlib>
#include <cstdio>
#include <future>
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "shell/assets.h"
#include "shell/gtk/gtk_file_drag_out.h"
#include "shell/gtk/gtk_file_drop.h"
#include "shell/gtk/gtk_main_thread.h"

namespace quorex::shell {

namespace {

// GDK takes each channel as a fraction, so 255 becomes 1.0 and 128 about 0.502.
GdkRGBA to_gdk(Rgba color) {
  return GdkRGBA{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
}

}  // namespace

InitScriptPatterns init_script_patterns(std::string_view own_origin) {
  // "http://127.0.0.1:<port>": the scheme and host, without the port.
  std::string_view origin = own_origin;
  const auto scheme_end = origin.find("://");
  const auto host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  // The search starts after "://", or the scheme's own colon would be taken for the port's and
  // only "http" would be left.
  const auto colon = origin.find(':', host_start);
  if (colon != std::string_view::npos) origin = origin.substr(0, colon);
  const std::string base(origin);
  return InitScriptPatterns{base + "/*", base + std::string(kLocalFileRoute) + "*"};
}

namespace {

// A regular expression matching `text` literally, in the content rules' dialect.
std::string literal_pattern(std::string_view text) {
  // The result is pasted into a JSON string, so an escape needs two backslashes there: a dot is
  // written as \\. in the JSON, which the JSON parser turns into \. for the expression.
  std::string out;
  for (const char c : text) {
    if (std::string_view(".*+?^$|()[]{}\\/").find(c) != std::string_view::npos) out += "\\\\";
    out += c;
  }
  return out;
}

}  // namespace

// Returns a JSON array that first blocks every load and then lifts the block for the window's own
// origin and a few other cases. Order carries the meaning: with the "block" rule last, nothing
// would load.
std::string own_origin_content_rules(std::string_view own_origin) {
  // Unlike the script patterns, the host keeps its port here, so another port on the same machine
  // stays blocked.
  std::string_view host = own_origin;
  if (const auto scheme_end = host.find("://"); scheme_end != std::string_view::npos) host.remove_prefix(scheme_end + 3);
  // Doubled braces are fmt's way to print one brace. `extra` lands right after the filter's
  // closing quote, so it has to bring its own leading comma.
  const auto rule = [](std::string_view filter, std::string_view action, std::string_view extra = "") {
    return fmt::format(R"({{"trigger":{{"url-filter":"{}"{}}},"action":{{"type":"{}"}}}})", filter, extra, action);
  };
  // WebKit's rules take no alternation: one exception per way in; a later rule overrides an earlier one.
  std::string rules = "[" + rule(".*", "block");
  // The closing slash ends the port: without it, a rule for port 4321 would also match 43210.
  for (const std::string& own : {"^http://" + literal_pattern(host) + "/", "^ws://" + literal_pattern(host) + "/"})
    rules += "," + rule(own, "ignore-previous-rules");
  for (const char* scheme : {"^data:", "^blob:", "^about:"}) rules += "," + rule(scheme, "ignore-previous-rules");
  // Script fetches may go to any http or https host; images, scripts, styles and frames from other
  // hosts stay under the block.
  rules += "," + rule("^https?://", "ignore-previous-rules", R"(,"resource-type":["fetch"])");
  return rules + "]";
}

// Shared state behind GtkWindows. Its callers on other threads reach the windows through with()
// and ask(), which move the lookup and the work to the main thread together, so an entry can't
// vanish between the two.
struct GtkWindows::Impl {
  struct Window {
    // The widget pointers hold no reference of their own; they are good for as long as the entry
    // is in the map, which on_destroy ends.
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* layer = nullptr;  // the pass-through layer above the page that holds child views
    // Stays null until the first set_background; the entry owns this reference and on_destroy
    // drops it.
    GtkCssProvider* css = nullptr;
    std::string origin;
    CloseGuard close_guard;
  };

  // Signal handlers and the file drop callback keep pointers to this member and to `windows`, so
  // the Impl must stay in place and outlive the windows it made.
  Hooks hooks;
  std::map<std::string, Window> windows;  // touched on the main thread only

  // A page waiting for its origin's content rules before its first load.
  struct PendingLoad {
    // Both pointers carry a reference taken in load_filtered and given back in filter_ready.
    WebKitUserContentManager* content;
    WebKitWebView* view;
    std::string url;
  };
  // The compiled content rules of one origin; main thread only.
  struct OriginFilter {
    // Null before the first compile has ended and also after a failed one; otherwise an owned
    // reference, released in the destructor.
    WebKitUserContentFilter* filter = nullptr;
    // True from the start of a save until its callback, so that a second window of the same origin
    // joins `pending` instead of compiling the same rules again.
    bool compiling = false;
    std::vector<PendingLoad> pending;
  };
  std::map<std::string, OriginFilter> filters;
  WebKitUserContentFilterStore* filter_store = nullptr;

  ~Impl() {
    for (auto& [origin, state] : filters) {
      if (state.filter) webkit_user_content_filter_unref(state.filter);
    }
    if (filter_store) g_object_unref(filter_store);
  }

  void load_filtered(WebKitUserContentManager* content, WebKitWebView* view, const std::string& origin,
                     const std::string& url);
  void filter_ready(const std::string& origin, WebKitUserContentFilter* filter, const char* failure);

  // The pointer leads into the map itself. Adding other windows leaves it valid, but destroying
  // this one does not, so don't keep it past the current main-thread step.
  Window* find(const std::string& label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : &it->second;
  }

  // For changes: whatever `fn` returns is dropped, so success means only that the window was found
  // and `fn` ran.
  template <class Fn>
  Status with(const std::string& label, Fn&& fn) {
    return on_main([&]() -> Status {
      Window* w = find(label);
      if (w == nullptr) return fail("window not found");
      fn(*w);
      return {};
    });
  }

  // For queries: T is named by the caller, as it can't be deduced from the arguments, and the
  // value `fn` returns is wrapped in the Result.
  template <class T, class Fn>
  Result<T> ask(const std::string& label, Fn&& fn) {
    return on_main([&]() -> Result<T> {
      Window* w = find(label);
      if (w == nullptr) return fail("window not found");
      return fn(*w);
    });
  }
};

namespace {

// Carries the origin across the asynchronous save. It is allocated in load_filtered and freed by
// on_filter_saved.
struct FilterSave {
  GtkWindows::Impl* impl;
  std::string origin;
};

void on_filter_saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<FilterSave> save(static_cast<FilterSave*>(data));
  GError* error = nullptr;
  // Finishing the save hands over a reference to the filter, which filter_ready stores; it must
  // not be released here.
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  // The message is copied first because g_error_free takes the text with it.
  std::string failure = error ? error->message : "";
  if (error) g_error_free(error);
  save->impl->filter_ready(save->origin, filter, filter ? nullptr : failure.c_str());
}

}  // namespace

// The page's first load waits for its content rules, so no load of it goes unfiltered.
void GtkWindows::Impl::load_filtered(WebKitUserContentManager* content, WebKitWebView* view,
                                     const std::string& origin, const std::string& url) {
  // The first use of an origin creates an empty entry here.
  OriginFilter& state = filters[origin];
  if (state.filter) {
    // The filter has to be on the content manager before the load starts, or the first requests
    // would run without it.
    webkit_user_content_manager_add_filter(content, state.filter);
    webkit_web_view_load_uri(view, url.c_str());
    return;
  }
  // The window may be destroyed while the rules compile; the references keep the view and its
  // content manager alive until filter_ready has used them.
  state.pending.push_back(PendingLoad{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content)),
                                      WEBKIT_WEB_VIEW(g_object_ref(view)), url});
  if (state.compiling) return;
  state.compiling = true;
  if (!filter_store) {
    std::string dir = hooks.content_filter_dir;
    if (dir.empty()) dir = std::string(g_get_user_cache_dir()) + "/quorex-web-content-filters";
    filter_store = webkit_user_content_filter_store_new(dir.c_str());
  }
  const std::string rules = own_origin_content_rules(origin);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  // The hash turns the origin into plain digits, so the stored name holds none of the address's
  // colons and slashes. The same origin gets the same name while the program runs.
  const std::string identifier = "own-origin-" + std::to_string(std::hash<std::string>{}(origin));
  webkit_user_content_filter_store_save(filter_store, identifier.c_str(), source, nullptr, on_filter_saved,
                                        new FilterSave{this, origin});
  // g_bytes_new copied the text and the store holds its own reference for the save, so both
  // `rules` and this reference may go.
  g_bytes_unref(source);
}

// Ends one compile and starts the loads that waited for it. After a failure `filter` is null and
// `compiling` false, so the next window of this origin tries the compile again.
void GtkWindows::Impl::filter_ready(const std::string& origin, WebKitUserContentFilter* filter, const char* failure) {
  OriginFilter& state = filters[origin];
  state.compiling = false;
  state.filter = filter;
  // Without its rules the page still has its own load policy; the failure is told, not hidden.
  if (!filter) std::fprintf(stderr, "quorex: the window's content rules did not compile: %s\n", failure);
  // The list is taken out before the loop, so a page queued while these loads start goes into a
  // fresh list and does not disturb the iteration.
  for (PendingLoad& load : std::exchange(state.pending, {})) {
    if (filter) webkit_user_content_manager_add_filter(load.content, filter);
    webkit_web_view_load_uri(load.view, load.url.c_str());
    g_object_unref(load.view);
    g_object_unref(load.content);
  }
}

namespace {

// One per window, used by its delete, destroy and policy handlers. The label and origin are
// copies, since the hooks still need the label once the map entry is erased.
struct SignalContext {
  GtkWindows::Hooks* hooks;
  std::map<std::string, GtkWindows::Impl::Window>* windows;
  std::string label;
  std::string origin;
};

// Returning TRUE stops GTK's default handling, which would destroy the window; FALSE lets it go
// on, and on_destroy follows. So a close reports either close_guarded or close_requested from
// here, not both.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* ctx = static_cast<SignalContext*>(data);
  auto it = ctx->windows->find(ctx->label);
  if (it != ctx->windows->end() && it->second.close_guard.hold(CloseGuard::Clock::now())) {
    if (ctx->hooks->close_guarded) ctx->hooks->close_guarded(ctx->label);
    return TRUE;  // the page destroys the window once its documents are safe
  }
  if (ctx->hooks->close_requested) ctx->hooks->close_requested(ctx->label);
  return FALSE;  // the close goes on
}

// The entry is erased before the hooks run, so they see a map without this window, and the test
// for the last window counts only those that remain.
void on_destroy(GtkWidget*, gpointer data) {
  auto* ctx = static_cast<SignalContext*>(data);
  if (auto it = ctx->windows->find(ctx->label); it != ctx->windows->end()) {
    if (it->second.css) g_object_unref(it->second.css);
    ctx->windows->erase(it);
  }
  if (ctx->hooks->destroyed) ctx->hooks->destroyed(ctx->label);
  if (ctx->windows->empty() && ctx->hooks->last_window_closed) ctx->hooks->last_window_closed();
}

// The application's pages stay on the application's own origin.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* ctx = static_cast<SignalContext*>(data);
  // Other decisions, such as those on responses, are left to WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  const bool own = target.starts_with(ctx->origin + "/") || target == ctx->origin;
  // Requests for a new window are refused even for the window's own addresses.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !own) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// GTK hands a drag to the topmost widget under the pointer, which over the page is the layer
// that holds the child views (pointer events pass through it, drags do not); the layer hands
// its drags on to the page's view.
gboolean on_layer_drag_motion(GtkWidget* layer, GdkDragContext* context, gint x, gint y, guint time, gpointer view) {
  // The pointer position comes in the layer's coordinates and is rewritten in place to the view's.
  gtk_widget_translate_coordinates(layer, GTK_WIDGET(view), x, y, &x, &y);
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "drag-motion", context, x, y, time, &handled);
  // The view's own answer goes back to GTK, so a place where the page takes no drop is refused on
  // the layer too.
  return handled;
}
gboolean on_layer_drag_drop(GtkWidget* layer, GdkDragContext* context, gint x, gint y, guint time, gpointer view) {
  gtk_widget_translate_coordinates(layer, GTK_WIDGET(view), x, y, &x, &y);
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "drag-drop", context, x, y, time, &handled);
  return handled;
}
void on_layer_drag_leave(GtkWidget*, GdkDragContext* context, guint time, gpointer view) {
  g_signal_emit_by_name(view, "drag-leave", context, time);
}

}  // namespace

GtkWindows::GtkWindows(Hooks hooks) : impl_(std::make_unique<Impl>()) { impl_->hooks = std::move(hooks); }

GtkWindows::~GtkWindows() = default;

// Looks in the map without on_main, as web_view does, so call both on the main thread. An unknown
// label gives null.
void* GtkWindows::child_view_layer(const std::string& label) {
  Impl::Window* w = impl_->find(label);
  return w == nullptr ? nullptr : w->layer;
}

void* GtkWindows::web_view(const std::string& label) {
  Impl::Window* w = impl_->find(label);
  return w == nullptr ? nullptr : w->view;
}

// Checks the environment first, so that a missing display gets its own message; a variable set to
// nothing counts as unset. gtk_init_check reports failure where gtk_init would end the program.
Status GtkWindows::init_display(int* argc, char*** argv) {
  auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr ? std::string() : std::string(value);
  };
  std::string x11 = named("DISPLAY");
  std::string wayland = named("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
  if (gtk_init_check(argc, argv) != FALSE) return {};
  std::string tried;
  if (!wayland.empty()) tried = "the Wayland display \"" + wayland + "\"";
  // With both variables set, the text reads: the Wayland display "wayland-0" or the X display
  // ":0".
  if (!x11.empty()) tried += (tried.empty() ? "" : " or ") + std::string("the X display \"") + x11 + "\"";
  return fail("GTK could not open " + tried);
}

void GtkWindows::run_main_loop() {
  // GLib runs these callbacks from the main loop and not inside the signal handler, which is why
  // they may call GTK.
  g_unix_signal_add(SIGTERM, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  g_unix_signal_add(SIGINT, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_main();
}

void GtkWindows::quit_main_loop() { gtk_main_quit(); }

std::vector<std::string> GtkWindows::labels() {
  return on_main([&] {
    std::vector<std::string> out;
    for (const auto& [label, w] : impl_->windows) out.push_back(label);
    return out;
  });
}

bool GtkWindows::exists(const std::string& label) {
  return on_main([&] { return impl_->find(label) != nullptr; });
}

// The boot hook runs on the caller's thread, before the label is checked, so it is also called for
// a label that turns out to be taken.
Status GtkWindows::create(const WindowOptions& options) {
  if (!impl_->hooks.boot) return fail("windows cannot be created yet");
  WindowBoot boot = impl_->hooks.boot(options);
  return on_main([&]() -> Status {
    // Check and insertion happen in the same main-thread step, so two calls with one label can't
    // both succeed.
    if (impl_->find(options.label)) return fail("a window with the label `" + options.label + "` already exists");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(options.width), static_cast<int>(options.height));
    gtk_window_set_resizable(GTK_WINDOW(window), options.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), options.decorations);
    // A position counts only when both coordinates are given; it then wins over `center`.
    if (options.x && options.y) {
      gtk_window_move(GTK_WINDOW(window), static_cast<int>(*options.x), static_cast<int>(*options.y));
    } else if (options.center) {
      gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    }
    if (options.transparent) {
      // See-through windows need a visual with alpha, set before the window is realized. Where the
      // screen has none, the window stays opaque.
      if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
      }
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The secret goes to the program's own pages only, never to a local file they show.
    const auto patterns = init_script_patterns(boot.own_origin);
    const char* allow[] = {patterns.allow.c_str(), nullptr};
    const char* block[] = {patterns.block.c_str(), nullptr};
    // Injected into the top frame only, so frames inside the page don't receive it, and at
    // document start, so it runs ahead of the page's own scripts.
    WebKitUserScript* script =
        webkit_user_script_new(boot.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, block);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    // Nothing in the program's pages talks peer to peer or captures media: a plug-in's frame
    // then has no way off the machine beside the navigations refused below.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    // The view paints its own background over the window's, so it has to be cleared as well.
    if (options.transparent) {
      const GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(view, &clear);
    }
    // The page below, a pass-through layer above it for the child web views.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    GtkWidget* layer = gtk_fixed_new();
    gtk_widget_set_halign(layer, GTK_ALIGN_FILL);
    gtk_widget_set_valign(layer, GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, TRUE);
    // No default behaviour and no target list: this only makes the layer a drop site, and the
    // forwarding handlers below decide everything.
    gtk_drag_dest_set(layer, GtkDestDefaults(0), nullptr, 0,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK | GDK_ACTION_PRIVATE));
    g_signal_connect(layer, "drag-motion", G_CALLBACK(on_layer_drag_motion), view);
    g_signal_connect(layer, "drag-drop", G_CALLBACK(on_layer_drag_drop), view);
    g_signal_connect(layer, "drag-leave", G_CALLBACK(on_layer_drag_leave), view);
    gtk_container_add(GTK_CONTAINER(window), overlay);

    auto* ctx = new SignalContext{&impl_->hooks, &impl_->windows, options.label, boot.own_origin};
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), ctx);
    // The destroy connection owns `ctx` and frees it when its closure goes; the other two handlers
    // only borrow it.
    g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), ctx,
                          [](gpointer data, GClosure*) { delete static_cast<SignalContext*>(data); },
                          GConnectFlags(0));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), ctx);
    attach_drag_source(view);
    if (options.drag_drop && impl_->hooks.drag_drop) {
      // The label is copied because the callback outlives `options`.
      attach_file_drop(view, [hooks = &impl_->hooks, label = options.label](WindowDragKind kind,
                                                                         const std::vector<std::string>& paths,
                                                                         double x, double y) {
        hooks->drag_drop(label, window_drag_event_name(kind), window_drag_payload(kind, paths, x, y));
      });
    }

    impl_->windows[options.label] = Impl::Window{window, view, layer, nullptr, boot.own_origin};
    // Comes after the policy handler is connected, so the first navigation is judged like later
    // ones. If the origin's filter is ready, the load starts at once.
    impl_->load_filtered(content, view, boot.own_origin, boot.url);
    // Drops the creating reference; the view holds its own, and a pending load another.
    g_object_unref(content);
    // The children are shown one by one even for a hidden window, because show() later calls
    // gtk_widget_show on the window alone.
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_show(layer);
    gtk_widget_show(overlay);
    if (options.visible) gtk_widget_show(window);
    return {};
  });
}

Status GtkWindows::show(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { gtk_widget_show(w.window); });
}
Status GtkWindows::hide(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { gtk_widget_hide(w.window); });
}
Status GtkWindows::focus(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { gtk_window_present(GTK_WINDOW(w.window)); });
}
Status GtkWindows::unminimize(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { gtk_window_deiconify(GTK_WINDOW(w.window)); });
}
Status GtkWindows::minimize(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { gtk_window_iconify(GTK_WINDOW(w.window)); });
}
Status GtkWindows::toggle_maximize(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) {
    // The state is asked from GTK rather than remembered, so a maximize done by the user through
    // the window manager is counted.
    if (gtk_window_is_maximized(GTK_WINDOW(w.window))) {
      gtk_window_unmaximize(GTK_WINDOW(w.window));
    } else {
      gtk_window_maximize(GTK_WINDOW(w.window));
    }
  });
}
Status GtkWindows::set_fullscreen(const std::string& label, bool fullscreen) {
  return impl_->with(label, [&](Impl::Window& w) {
    if (fullscreen) {
      gtk_window_fullscreen(GTK_WINDOW(w.window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(w.window));
    }
  });
}
// Only asks: GTK sends a delete event, on_delete may hold it, and success doesn't mean that the
// window is gone.
Status GtkWindows::close(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { gtk_window_close(GTK_WINDOW(w.window)); });
}
// Skips the delete event, so the close guard can't hold it. It is the way a guarded page ends its
// window once its work is saved.
Status GtkWindows::destroy(const std::string& label) {
  return impl_->with(label, [&](Impl::Window& w) {
    // Copied out because destroying the window makes on_destroy erase the entry `w` refers to;
    // don't touch `w` after that.
    GtkWidget* window = w.window;
    // A guarded window's close ends here rather than in its delete event.
    if (w.close_guard.installed() && impl_->hooks.close_requested) impl_->hooks.close_requested(label);
    gtk_widget_destroy(window);
  });
}
Status GtkWindows::set_close_guard(const std::string& label, bool on) {
  return impl_->with(label, [on](Impl::Window& w) { w.close_guard.set(on); });
}
Status GtkWindows::reload(const std::string& label) {
  return impl_->with(label, [](Impl::Window& w) { webkit_web_view_reload(w.view); });
}
Status GtkWindows::set_decorations(const std::string& label, bool on) {
  return impl_->with(label, [&](Impl::Window& w) { gtk_window_set_decorated(GTK_WINDOW(w.window), on); });
}
// One provider per window is made on first use and reloaded afterwards, so a new colour replaces
// the old one instead of piling up. It colours the window behind the page; set_webview_background
// colours the page's view.
Status GtkWindows::set_background(const std::string& label, Rgba color) {
  return impl_->with(label, [&](Impl::Window& w) {
    if (w.css == nullptr) {
      w.css = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(w.window), GTK_STYLE_PROVIDER(w.css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // CSS wants the channels as 0 to 255 but alpha as a fraction: an alpha of 128 is written as
    // 0.502.
    const std::string css = fmt::format("window {{ background-color: rgba({},{},{},{:.3f}); }}", color.r, color.g,
                                        color.b, color.a / 255.0);
    gtk_css_provider_load_from_data(w.css, css.c_str(), -1, nullptr);
  });
}
Status GtkWindows::set_webview_background(const std::string& label, Rgba color) {
  return impl_->with(label, [&](Impl::Window& w) {
    const GdkRGBA rgba = to_gdk(color);
    webkit_web_view_set_background_color(w.view, &rgba);
  });
}

Result<bool> GtkWindows::is_focused(const std::string& label) {
  return impl_->ask<bool>(label, [](Impl::Window& w) { return gtk_window_is_active(GTK_WINDOW(w.window)) != FALSE; });
}
// Tells whether the window is shown or hidden; a minimized or covered window still counts as
// visible.
Result<bool> GtkWindows::is_visible(const std::string& label) {
  return impl_->ask<bool>(label, [](Impl::Window& w) { return gtk_widget_get_visible(w.window) != FALSE; });
}
Result<bool> GtkWindows::is_maximized(const std::string& label) {
  return impl_->ask<bool>(label, [](Impl::Window& w) { return gtk_window_is_maximized(GTK_WINDOW(w.window)) != FALSE; });
}

namespace {
// Reads flags that GDK keeps on the native window. Before the window is realized there is none,
// and the answer is false.
bool has_state(GtkWidget* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  return gdk != nullptr && (gdk_window_get_state(gdk) & state) != 0;
}
}  // namespace

Result<bool> GtkWindows::is_minimized(const std::string& label) {
  return impl_->ask<bool>(label, [](Impl::Window& w) { return has_state(w.window, GDK_WINDOW_STATE_ICONIFIED); });
}
Result<bool> GtkWindows::is_fullscreen(const std::string& label) {
  return impl_->ask<bool>(label, [](Impl::Window& w) { return has_state(w.window, GDK_WINDOW_STATE_FULLSCREEN); });
}
Result<std::string> GtkWindows::title(const std::string& label) {
  return impl_->ask<std::string>(label, [](Impl::Window& w) {
    const char* title = gtk_window_get_title(GTK_WINDOW(w.window));
    return std::string(title ? title : "");
  });
}

Result<Monitor> GtkWindows::current_monitor(const std::string& label) {
  return on_main([&]() -> Result<Monitor> {
    auto* w = impl_->find(label);
    if (w == nullptr) return fail("window not found");
    GdkDisplay* display = gtk_widget_get_display(w->window);
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    // A window not yet realized has no place on a monitor, so the primary one stands in. A display
    // may name no primary; then the first monitor is used, and the call fails only when there is
    // none.
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return fail("the window has no monitor");
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const double scale = gdk_monitor_get_scale_factor(monitor);
    // GDK measures in logical pixels; the product is in device pixels. A 1920 by 1080 area at
    // scale 2 is reported as 3840 by 2160.
    return Monitor{area.x * scale, area.y * scale, area.width * scale, area.height * scale, scale};
  });
}

Result<double> GtkWindows::scale_factor(const std::string& label) {
  return impl_->ask<double>(label, [](Impl::Window& w) { return double(gtk_widget_get_scale_factor(w.window)); });
}

Result<std::pair<double, double>> GtkWindows::outer_size(const std::string& label) {
  return impl_->ask<std::pair<double, double>>(label, [](Impl::Window& w) {
    const double scale = gtk_widget_get_scale_factor(w.window);
    // The frame extents include the window manager's borders and title bar. Before the window is
    // realized, the size without them is the best that can be given.
    if (GdkWindow* gdk = gtk_widget_get_window(w.window)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return std::pair{frame.width * scale, frame.height * scale};
    }
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    return std::pair{width * scale, height * scale};
  });
}

Result<std::pair<double, double>> GtkWindows::outer_position(const std::string& label) {
  return impl_->ask<std::pair<double, double>>(label, [](Impl::Window& w) {
    const double scale = gtk_widget_get_scale_factor(w.window);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
    return std::pair{x * scale, y * scale};
  });
}

// The size without the window manager's frame, in device pixels like the other size and position
// queries.
Result<std::pair<double, double>> GtkWindows::inner_size(const std::string& label) {
  return impl_->ask<std::pair<double, double>>(label, [](Impl::Window& w) {
    const double scale = gtk_widget_get_scale_factor(w.window);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    return std::pair{width * scale, height * scale};
  });
}

// Takes logical pixels, while the queries answer in device pixels: at scale 2, a window set to 800
// by 600 reads back as 1600 by 1200. Divide by scale_factor before passing a queried size in;
// fractions are cut off.
Status GtkWindows::set_size(const std::string& label, double width, double height) {
  return impl_->with(label, [&](Impl::Window& w) {
    gtk_window_resize(GTK_WINDOW(w.window), static_cast<int>(width), static_cast<int>(height));
  });
}

Status GtkWindows::set_position(const std::string& label, double x, double y) {
  return impl_->with(label, [&](Impl::Window& w) {
    // Clears the centring that create may have asked for, so that it doesn't compete with the
    // explicit move. The coordinates are logical pixels, as in set_size.
    gtk_window_set_position(GTK_WINDOW(w.window), GTK_WIN_POS_NONE);
    gtk_window_move(GTK_WINDOW(w.window), static_cast<int>(x), static_cast<int>(y));
  });
}

}  // namespace quorex::shell
