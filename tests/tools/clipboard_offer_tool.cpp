// quorex_clipboard_offer_tool TARGET=TEXT...: owns the desktop CLIPBOARD as another program
// would, offering each target with its text, prints "ready" once it owns it, and ends when
// another program takes the clipboard (or after 30 seconds). The tests use it for lists that
// need two targets from one owner, which xclip cannot offer.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts;

void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer) {
  const std::string& text = texts.at(info);
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar*>(text.data()), static_cast<gint>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv) || argc < 2) {
    std::fprintf(stderr, "usage: quorex_clipboard_offer_tool TARGET=TEXT... (needs a display)\n");
    return 2;
  }
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    if (eq == std::string::npos) return 2;
    names.push_back(arg.substr(0, eq));
    texts.push_back(arg.substr(eq + 1));
  }
  std::vector<GtkTargetEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    entries.push_back({names[i].data(), 0, static_cast<guint>(i)});
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!gtk_clipboard_set_with_data(clipboard, entries.data(), static_cast<guint>(entries.size()), serve,
                                   [](GtkClipboard*, gpointer) { gtk_main_quit(); }, nullptr)) {
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  g_timeout_add_seconds(30, [](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();
  return 0;
}
