// quorex_drag_source_tool X Y URI...: a window of another program at X, Y (100 by 100 pixels)
// whose press and move begins a drag of the URIs as "text/uri-list", as a file manager's would.
// Prints "ready" once its window is on screen, and ends when its drag ends (or after 30 seconds).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string uri_list;

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv) || argc < 4) {
    std::fprintf(stderr, "usage: quorex_drag_source_tool X Y URI... (needs a display)\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) uri_list += std::string(argv[i]) + "\r\n";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
  GtkTargetEntry target{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(window, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(window, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
                     gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                                            reinterpret_cast<const guchar*>(uri_list.data()),
                                            static_cast<gint>(uri_list.size()));
                   }),
                   nullptr);
  g_signal_connect(window, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }),
                   nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     std::printf("ready\n");
                     std::fflush(stdout);
                     return FALSE;
                   }),
                   nullptr);
  g_timeout_add_seconds(
      30,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
