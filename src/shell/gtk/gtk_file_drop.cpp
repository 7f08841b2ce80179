#include "shell/gtk/gtk_file_drop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <string_view>
#include <utility>

#include "shell/file_urls.h"
#include "shell/gtk/gtk_file_drag_out.h"

namespace quorex::shell {

namespace {

constexpr const char* kUriList = "text/uri-list";

enum Signal { kMotion, kLeave, kDrop, kData, kSignals };
constexpr std::array<const char*, kSignals> kSignalNames = {"drag-motion", "drag-leave", "drag-drop",
                                                            "drag-data-received"};

// One drag over the view. Its kind is known once the URI list arrived: until then the drag
// is held back from the page, so the page never sees the start of a drag it will not get.
struct FileDrop {
  enum class Kind { Checking, Files, Page };

  FileDropSink sink;
  GdkDragContext* context = nullptr;  // referenced while a drag is tracked
  Kind kind = Kind::Page;
  std::vector<std::string> paths;
  double x = 0, y = 0;   // logical, widget coordinates
  bool own = false;      // a drag of this program's windows, its paths known from the start
  bool entered = false;  // the page heard "enter"
  bool dropping = false;
  guint drop_time = 0;
  guint leave_source = 0;
  // The view's own drop handlers, connected before these and held back; page drags reach them
  // through pass_on.
  std::array<std::vector<gulong>, kSignals> page_handlers;
  std::array<gulong, kSignals> own_handlers{};

  ~FileDrop() { reset(); }

  void reset() {
    if (leave_source != 0) g_source_remove(leave_source);
    leave_source = 0;
    if (context != nullptr) g_object_unref(context);
    context = nullptr;
    kind = Kind::Page;
    paths.clear();
    own = false;
    entered = false;
    dropping = false;
  }

  void emit(GtkWidget* widget, WindowDragKind what) {
    const double scale = gtk_widget_get_scale_factor(widget);
    sink(what, paths, x * scale, y * scale);
  }
};

// Runs the view's own handlers of `signal` for a drag that stays with the page.
template <class... Args>
void pass_on(FileDrop& drop, GtkWidget* widget, Signal signal, Args... args) {
  for (gulong handler : drop.page_handlers[signal]) g_signal_handler_unblock(widget, handler);
  g_signal_handler_block(widget, drop.own_handlers[signal]);
  g_signal_emit_by_name(widget, kSignalNames[signal], args...);
  g_signal_handler_unblock(widget, drop.own_handlers[signal]);
  for (gulong handler : drop.page_handlers[signal]) g_signal_handler_block(widget, handler);
}

// Blocks every handler of `signal` connected so far and answers their ids.
std::vector<gulong> hold_back(GtkWidget* widget, Signal signal) {
  const guint id = g_signal_lookup(kSignalNames[signal], GTK_TYPE_WIDGET);
  std::vector<gulong> held;
  while (gulong handler = g_signal_handler_find(widget, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED),
                                                id, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_block(widget, handler);
    held.push_back(handler);
  }
  return held;
}

bool offers_uri_list(GdkDragContext* context) {
  const GdkAtom uri_list = gdk_atom_intern_static_string(kUriList);
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
  }
  return false;
}

void request_uris(GtkWidget* widget, GdkDragContext* context, guint time) {
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
}

// GTK sends "drag-leave" just before "drag-drop"; the leave is reported only when no drop follows.
gboolean flush_leave(gpointer data) {
  auto* drop = static_cast<FileDrop*>(data);
  drop->leave_source = 0;
  if (!drop->dropping) {
    if (drop->kind == FileDrop::Kind::Files) drop->sink(WindowDragKind::Leave, {}, 0, 0);
    drop->reset();
  }
  return G_SOURCE_REMOVE;
}

void begin(FileDrop& drop, GtkWidget* widget, GdkDragContext* context, guint time) {
  if (drop.leave_source != 0) {
    g_source_remove(drop.leave_source);
    drop.leave_source = 0;
    if (drop.kind == FileDrop::Kind::Files && !drop.dropping) drop.sink(WindowDragKind::Leave, {}, 0, 0);
  }
  drop.reset();
  drop.context = GDK_DRAG_CONTEXT(g_object_ref(context));
  // Files dragged out of a window come back as files, so the page can take its drag back.
  if (const auto* paths = dragged_out_paths(context)) {
    drop.kind = FileDrop::Kind::Files;
    drop.own = true;
    drop.paths = *paths;
    return;
  }
  // Drags the page started itself stay page drags.
  if (gtk_drag_get_source_widget(context) != nullptr || !offers_uri_list(context)) {
    drop.kind = FileDrop::Kind::Page;
    return;
  }
  drop.kind = FileDrop::Kind::Checking;
  request_uris(widget, context, time);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto& drop = *static_cast<FileDrop*>(data);
  if (drop.context != context) {
    begin(drop, widget, context, time);
  } else if (drop.leave_source != 0) {
    g_source_remove(drop.leave_source);  // back over the view before the leave was reported
    drop.leave_source = 0;
  }
  if (drop.kind == FileDrop::Kind::Page) {
    gboolean handled = FALSE;
    pass_on(drop, widget, kMotion, context, x, y, time, &handled);
    return handled;
  }
  drop.x = x;
  drop.y = y;
  if (drop.kind == FileDrop::Kind::Checking) {
    gdk_drag_status(context, GdkDragAction(0), time);
    return TRUE;
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  drop.emit(widget, drop.entered ? WindowDragKind::Over : WindowDragKind::Enter);
  drop.entered = true;
  return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer data) {
  auto& drop = *static_cast<FileDrop*>(data);
  if (drop.context != context || drop.kind == FileDrop::Kind::Page) {
    if (drop.context == context) drop.reset();
    pass_on(drop, widget, kLeave, context, time);
    return;
  }
  // The page never saw this drag.
  if (drop.leave_source == 0) drop.leave_source = g_idle_add(flush_leave, &drop);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto& drop = *static_cast<FileDrop*>(data);
  if (drop.context != context || drop.kind == FileDrop::Kind::Page) {
    gboolean handled = FALSE;
    pass_on(drop, widget, kDrop, context, x, y, time, &handled);
    return handled;
  }
  if (drop.leave_source != 0) {
    g_source_remove(drop.leave_source);
    drop.leave_source = 0;
  }
  drop.x = x;
  drop.y = y;
  drop.dropping = true;
  drop.drop_time = time;
  if (drop.own) {
    drop.emit(widget, WindowDragKind::Drop);
    gtk_drag_finish(context, TRUE, FALSE, time);
    drop.reset();
    return TRUE;
  }
  // While still checking, the answer already asked for settles the drop.
  if (drop.kind == FileDrop::Kind::Files) request_uris(widget, context, time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint info,
             guint time, gpointer data) {
  auto& drop = *static_cast<FileDrop*>(data);
  if (drop.context != context || drop.kind == FileDrop::Kind::Page) {
    pass_on(drop, widget, kData, context, x, y, selection, info, time);
    return;
  }
  // The page never asked for this data.

  std::vector<std::string> paths;
  const int length = gtk_selection_data_get_length(selection);
  if (const guchar* bytes = gtk_selection_data_get_data(selection); bytes != nullptr && length > 0) {
    std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    text = text.substr(0, text.find('\0'));
    paths = uri_list_paths(text);
  }

  if (drop.kind == FileDrop::Kind::Checking) {
    if (paths.empty()) {
      // Not files after all: hand the rest of the drag to the page.
      drop.kind = FileDrop::Kind::Page;
      if (drop.dropping) {
        gtk_drag_finish(context, FALSE, FALSE, drop.drop_time);
        drop.reset();
      }
      return;
    }
    drop.kind = FileDrop::Kind::Files;
    drop.paths = std::move(paths);
    drop.emit(widget, WindowDragKind::Enter);
    drop.entered = true;
    if (!drop.dropping) return;
  } else if (!drop.dropping) {
    return;
  } else if (!paths.empty()) {
    drop.paths = std::move(paths);
  }
  drop.emit(widget, WindowDragKind::Drop);
  gtk_drag_finish(context, TRUE, FALSE, drop.drop_time);
  drop.reset();
}

}  // namespace

void attach_file_drop(WebKitWebView* view, FileDropSink sink) {
  auto* drop = new FileDrop{};
  drop->sink = std::move(sink);
  GtkWidget* widget = GTK_WIDGET(view);
  // The view connected its own drop handlers when it was made, and they take every drag: they
  // are held back so a file drag can be kept from the page, and hear the page's drags from these.
  const std::array<GCallback, kSignals> handlers = {G_CALLBACK(on_motion), G_CALLBACK(on_leave), G_CALLBACK(on_drop),
                                                    G_CALLBACK(on_data)};
  for (int signal = 0; signal < kSignals; ++signal) {
    drop->page_handlers[signal] = hold_back(widget, Signal(signal));
    drop->own_handlers[signal] = g_signal_connect(widget, kSignalNames[signal], handlers[signal], drop);
  }
  g_object_set_data_full(G_OBJECT(widget), "quorex-file-drop", drop,
                         [](gpointer data) { delete static_cast<FileDrop*>(data); });
}

}  // namespace quorex::shell
