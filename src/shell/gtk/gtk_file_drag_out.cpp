/*
 * Starts drags of local files out of a web view and reports how each one ended. The view's button
 * and motion events leave a copied event and a button state in its DragSource, and begin_drag
 * refuses to start without them. Once a drag is active, the drag signals for its context are
 * answered here, while those of the page's own drags pass through untouched; "drag-end" closes the
 * drag and calls done. dragging_sources lists the views with a drag, so that a drop target can
 * recognise files coming from this program.
 */
#include "shell/gtk/gtk_file_drag_out.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/file_bytes.h"
#include "shell/file_urls.h"
#include "shell/gtk/gtk_windows.h"

namespace quorex::shell {

namespace {

constexpr const char* kSourceKey = "quorex-drag-source";
constexpr int kIconSize = 64;
constexpr std::size_t kIconFileLimit = std::size_t{64} << 20;
constexpr std::int64_t kIconPixelLimit = std::int64_t{100} << 20;
constexpr guint kUriListInfo = 1;
constexpr guint kTextInfo = 2;

using Done = std::function<void(Result<DragOutcome>)>;

// Both texts are built before the drag begins, because targets may ask for them at any time until
// it ends. The paths stay for dragged_out_paths.
struct ActiveDrag {
  GdkDragContext* context = nullptr;  // referenced
  std::vector<std::string> paths;
  std::string uri_list;
  std::string text;
  // Set by "drag-failed" and read by "drag-end", which follows it.
  bool failed = false;
  Done done;
};

struct DragSource;

// The views with a drag under way; main thread only.
std::vector<DragSource*>& dragging_sources() {
  // A source is listed only while its active drag is set and has a context; dragged_out_paths
  // dereferences both without checking.
  static std::vector<DragSource*> sources;
  return sources;
}

struct DragSource {
  GdkEvent* last_event = nullptr;  // the last button press or motion over the view, copied
  bool button_held = false;
  std::optional<ActiveDrag> active;

  // A view destroyed in the middle of a drag still answers its caller, with Cancelled.
  ~DragSource() {
    if (last_event != nullptr) gdk_event_free(last_event);
    if (active) finish(DragOutcome::Cancelled);
  }

  // GTK's event is valid only during the handler, so a copy is kept until the next one replaces
  // it.
  void keep(GdkEvent* event) {
    if (last_event != nullptr) gdk_event_free(last_event);
    last_event = gdk_event_copy(event);
  }

  // Needs an active drag. The record is moved out and reset before done runs, so a drag requested
  // from inside done does not find this one still under way.
  void finish(DragOutcome outcome) {
    std::erase(dragging_sources(), this);
    ActiveDrag drag = std::move(*active);
    active.reset();
    if (drag.context != nullptr) g_object_unref(drag.context);
    drag.done(outcome);
  }
};

// The page's own drags raise the same signals on the same widget; the context tells them apart. It
// is still null while gtk_drag_begin_with_coordinates runs, so signals sent then do not match.
bool is_active(DragSource* source, GdkDragContext* context) {
  return source->active && source->active->context == context;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* source = static_cast<DragSource*>(data);
  source->keep(reinterpret_cast<GdkEvent*>(event));
  if (event->button == GDK_BUTTON_PRIMARY) source->button_held = true;
  return FALSE;
}

gboolean on_motion_notify(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* source = static_cast<DragSource*>(data);
  source->keep(reinterpret_cast<GdkEvent*>(event));
  // The motion's own state overrides what presses and releases left behind, in case one of them
  // never reached the view.
  source->button_held = (event->state & GDK_BUTTON1_MASK) != 0;
  return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<DragSource*>(data)->button_held = false;
  return FALSE;
}

void on_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* selection, guint info, guint,
                 gpointer data) {
  auto* source = static_cast<DragSource*>(data);
  if (!is_active(source, context)) return;  // the page's own drag
  // Keeps the handlers still to come, the widget's class handler among them, from answering for a
  // drag the page did not start.
  g_signal_stop_emission_by_name(widget, "drag-data-get");
  const ActiveDrag& drag = *source->active;
  if (info == kUriListInfo) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(drag.uri_list.data()),
                           static_cast<gint>(drag.uri_list.size()));
  } else if (info == kTextInfo) {
    gtk_selection_data_set_text(selection, drag.text.data(), static_cast<gint>(drag.text.size()));
  }
}

// Only marks the drag. GTK sends "drag-end" afterwards, and finishing here would leave that signal
// without an active drag to match.
gboolean on_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult, gpointer data) {
  auto* source = static_cast<DragSource*>(data);
  if (!is_active(source, context)) return FALSE;
  g_signal_stop_emission_by_name(widget, "drag-failed");
  source->active->failed = true;
  return FALSE;  // GTK shows the icon going back
}

void on_end(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  auto* source = static_cast<DragSource*>(data);
  if (!is_active(source, context)) return;
  g_signal_stop_emission_by_name(widget, "drag-end");
  // The button went up (or the drag was called off); the next motion says otherwise.
  source->button_held = false;
  // The outcome is worked out before finish resets the active drag.
  source->finish(source->active->failed ? DragOutcome::Cancelled : DragOutcome::Dropped);
}

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  // Multiplied in 64 bits, since 50000 by 50000 would overflow an int. The limit is 104857600
  // pixels: 10240 by 10240 just passes, 12000 by 9000 is refused.
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > kIconPixelLimit) {
    *static_cast<bool*>(data) = true;
    // Returning does not stop the loader; load_icon sees the flag and stops feeding it.
    return;
  }
  // The longer side is brought down to 64 and small images are never enlarged: 256 by 128 gives
  // 0.25, so 64 by 32. A 4096 by 16 strip would get height 0, which is raised to 1.
  const double scale = std::min(1.0, double(kIconSize) / std::max(width, height));
  gdk_pixbuf_loader_set_size(loader, std::max(1, int(width * scale)), std::max(1, int(height * scale)));
}

// The image at `path` fitted into 64 by 64 pixels; nothing when it is not an image GDK reads, or
// a file or picture too large for a drag icon.
GdkPixbuf* load_icon(const std::string& path) {
  if (path.empty()) return nullptr;
  // An unreadable file, like any later failure, only costs the drag its picture: begin_drag falls
  // back to the default icon.
  auto bytes = read_file_bytes(path, kIconFileLimit);
  if (!bytes) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool refused = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &refused);
  constexpr std::size_t kChunk = 64 * 1024;
  bool written = true;
  // Fed in pieces so that a picture refused for its size is dropped after the piece that revealed
  // it. A file of 150000 bytes goes in as 65536, 65536 and 18928.
  for (std::size_t at = 0; at < bytes->size() && written && !refused; at += kChunk) {
    const std::size_t n = std::min(kChunk, bytes->size() - at);
    written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data() + at), n, nullptr) != FALSE;
  }
  // A loader must be closed before its last reference goes, even after a failure. Closing also
  // reports data that ended too early.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  GdkPixbuf* pixbuf = nullptr;
  if (written && closed && !refused) {
    // The loader owns the pixbuf, so a reference is taken before the loader is released; the
    // caller must drop it.
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

// Newlines go between paths, with none at the end: "/a" and "/b" give "/a\n/b".
std::string path_lines(const std::vector<std::string>& paths) {
  std::string text;
  for (const auto& path : paths) {
    if (!text.empty()) text += '\n';
    text += path;
  }
  return text;
}

// Main thread: begins the drag on the view of the request's window.
void begin_drag(GtkWindows& windows, FileDragRequest request, GdkPixbuf* icon, Done done) {
  auto* view = static_cast<WebKitWebView*>(windows.web_view(request.window_label));
  // Null as well for a view that never went through attach_drag_source.
  auto* source = view == nullptr ? nullptr : static_cast<DragSource*>(g_object_get_data(G_OBJECT(view), kSourceKey));
  if (source == nullptr) return done(fail("Failed to start the drag: window not found"));
  if (source->active) return done(fail("Failed to start the drag: another drag out of the window is under way"));
  if (!source->button_held || source->last_event == nullptr) {
    return done(fail("Failed to start the drag: no mouse button is held on the window"));
  }

  ActiveDrag& drag = source->active.emplace();
  // Both texts read request.paths, so they come before the move.
  drag.uri_list = file_uri_list(request.paths);
  drag.text = path_lines(request.paths);
  drag.paths = std::move(request.paths);
  drag.done = std::move(done);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(targets, gdk_atom_intern_static_string("text/uri-list"), 0, kUriListInfo);
  gtk_target_list_add_text_targets(targets, kTextInfo);
  // Copy only: another program's move out of a Workspace Folder would leave its records behind.
  GdkDragContext* context = gtk_drag_begin_with_coordinates(GTK_WIDGET(view), targets, GDK_ACTION_COPY,
                                                            GDK_BUTTON_PRIMARY, source->last_event, -1, -1);
  gtk_target_list_unref(targets);
  if (context == nullptr) {
    // done is moved out first, because drag refers into the record that reset destroys. The source
    // is then free for another try.
    Done refused = std::move(drag.done);
    source->active.reset();
    return refused(fail("Failed to start the drag: the display did not hand the pointer over"));
  }
  drag.context = GDK_DRAG_CONTEXT(g_object_ref(context));
  // Listed only now that the context is set, and taken off again by finish.
  dragging_sources().push_back(source);
  if (icon != nullptr) {
    // Puts the pointer at the middle of the icon: at 32, 16 for one of 64 by 32.
    gtk_drag_set_icon_pixbuf(context, icon, gdk_pixbuf_get_width(icon) / 2, gdk_pixbuf_get_height(icon) / 2);
  } else {
    gtk_drag_set_icon_default(context);
  }
}

}  // namespace

void attach_drag_source(WebKitWebView* view) {
  auto* source = new DragSource{};
  GtkWidget* widget = GTK_WIDGET(view);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(on_button_press), source);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(on_motion_notify), source);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(on_button_release), source);
  g_signal_connect(widget, "drag-data-get", G_CALLBACK(on_data_get), source);
  g_signal_connect(widget, "drag-failed", G_CALLBACK(on_failed), source);
  g_signal_connect(widget, "drag-end", G_CALLBACK(on_end), source);
  // The view owns source from here on; the handlers above only borrow the pointer.
  g_object_set_data_full(G_OBJECT(widget), kSourceKey, source,
                         [](gpointer data) { delete static_cast<DragSource*>(data); });
}

// The result points into the active drag and is valid only until that drag finishes, so a caller
// that needs the paths longer must copy them.
const std::vector<std::string>* dragged_out_paths(GdkDragContext* context) {
  // A drop target sees a context of its own; as GTK finds a drag's source widget, the drag's
  // source window tells which drag it is.
  GdkWindow* from = gdk_drag_context_get_source_window(context);
  for (DragSource* source : dragging_sources()) {
    GdkDragContext* own = source->active->context;
    // Comparing source windows matches a drag even when the target's context is a different object
    // from the one kept here.
    if (own == context || (from != nullptr && gdk_drag_context_get_source_window(own) == from)) {
      return &source->active->paths;
    }
  }
  return nullptr;
}

void GtkFileDragOut::start(FileDragRequest request, std::function<void(Result<DragOutcome>)> done) {
  struct Job {
    // Held by reference, so the windows object must outlive a job still waiting in the main loop.
    GtkWindows& windows;
    FileDragRequest request;
    GdkPixbuf* icon;
    Done done;
  };
  // Read and decoded on the calling thread, before anything is posted, so a caller off the main
  // thread does not hold up the interface with a large image.
  GdkPixbuf* icon = load_icon(request.icon_path);
  auto* job = new Job{windows_, std::move(request), icon, std::move(done)};
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        begin_drag(job->windows, std::move(job->request), job->icon, std::move(job->done));
        return G_SOURCE_REMOVE;
      },
      job,
      [](gpointer data) {
        auto* job = static_cast<Job*>(data);
        // Drops the reference load_icon returned; GTK holds its own while the icon is in use.
        if (job->icon != nullptr) g_object_unref(job->icon);
        delete job;
      });
}

}  // namespace quorex::shell
