/*
 * Shows GTK 3 message boxes and file choosers and hands the user's answer to a callback. The show
 * functions may be called from any thread: each packs its options and callback into a job and
 * passes the building of the dialog to the main context's thread, so they can return before the
 * dialog is answered or even built. The job is tied to the dialog's "response" signal, and the
 * response handler takes the callback out of it before calling it, so a second response finds
 * nothing to call.
 */
#include "platform/dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

namespace quorex::platform {

namespace {

// Runs `work` on the thread of the default main context, which is GTK's.
template <class F>
void on_main_thread(F work) {
  // If the calling thread can own the context, GLib runs the function at once, otherwise it queues
  // it for the main loop. The closure sits on the heap as a plain F because it may hold a
  // unique_ptr, which std::function would not accept; the last argument deletes it after the
  // single run.
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<F*>(data))();
        return G_SOURCE_REMOVE;
      },
      new F(std::move(work)), [](gpointer data) { delete static_cast<F*>(data); });
}

// Ties a job to a signal of `object`: the job lives until the object is gone, so a dialog
// destroyed without an answer still releases it (and whatever waits on it).
template <class Job>
void connect_job(gpointer object, const char* signal, GCallback callback, std::unique_ptr<Job> job) {
  // From here the closure notifier owns the job and deletes it when the handler is disconnected,
  // which the object's destruction also causes.
  g_signal_connect_data(
      object, signal, callback, job.release(), [](gpointer data, GClosure*) { delete static_cast<Job*>(data); },
      GConnectFlags(0));
}

// Gives the parent for a new dialog, or null when no window of this program has the focus; the
// dialog then opens without a parent.
GtkWindow* active_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) active = GTK_WINDOW(item->data);
  }
  // Frees only the list cells; the windows in it are borrowed from GTK.
  g_list_free(windows);
  return active;
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// Keeps the dialog's options beside the callback, since the response handler needs the button
// texts again to turn an index into an answer.
struct MessageJob {
  MessageDialog dialog;
  std::function<void(std::string)> done;
};

void on_message_response(GtkDialog* widget, gint response, gpointer data) {
  auto* job = static_cast<MessageJob*>(data);
  const auto& buttons = job->dialog.buttons;
  // Responses from 0 up are the button indexes given out by show_message; GTK's own are negative.
  // With buttons {"Yes", "No"}, response 1 answers "No", while closing the window gives
  // GTK_RESPONSE_DELETE_EVENT (-4) and so answers `dismissed`.
  const bool pressed = response >= 0 && static_cast<std::size_t>(response) < buttons.size();
  if (auto done = std::exchange(job->done, nullptr)) {
    done(pressed ? buttons[static_cast<std::size_t>(response)] : job->dialog.dismissed);
  }
  // Destroying the dialog also lets go of the job, so this follows the last use of it.
  gtk_widget_destroy(GTK_WIDGET(widget));
}

struct FileJob {
  std::function<void(std::vector<std::string>)> done;
};

void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* job = static_cast<FileJob*>(data);
  auto done = std::exchange(job->done, nullptr);
  // An emptied callback means the answer was already given; going on would also drop the native
  // dialog's reference a second time.
  if (!done) return;
  std::vector<std::string> paths;
  // Any response but accept leaves the list empty, which is how the callback learns of a cancel.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* item = names; item != nullptr; item = item->next) paths.emplace_back(static_cast<char*>(item->data));
    g_slist_free_full(names, g_free);
  }
  done(std::move(paths));
  // Gives back the reference from gtk_file_chooser_native_new. GTK does not own a native dialog as
  // it owns a toplevel widget, so the dialog and its job live until this call.
  g_object_unref(native);
}

void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
  for (const auto& extension : filter.extensions) {
    // Handled apart because "*.*" would hide names without a dot.
    if (extension == "*") {
      gtk_file_filter_add_pattern(gtk_filter, "*");
      continue;
    }
    // GTK 3 patterns are case-sensitive; the usual spellings of an extension all count.
    std::string lower = extension, upper = extension;
    // The lambda takes unsigned char because tolower and toupper are undefined for negative
    // values, which a plain char holds for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The set drops equal spellings: "png" adds *.png and *.PNG, while "Jpg" adds *.Jpg, *.JPG and
    // *.jpg.
    for (const auto& spelling : std::set<std::string>{extension, lower, upper}) {
      gtk_file_filter_add_pattern(gtk_filter, ("*." + spelling).c_str());
    }
  }
  gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
}

// Needs `default_path` to be set. An existing folder is simply opened. For a save, "/data/a.txt"
// opens /data and proposes the name a.txt whether or not the file exists; for an open, the file is
// selected if present, else only /data is shown.
void apply_default_path(GtkFileChooser* chooser, const FileDialog& dialog) {
  const std::filesystem::path path(*dialog.default_path);
  std::error_code ec;
  // With the error_code overloads an unreadable path counts as absent instead of throwing through
  // GTK's C frames.
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (dialog.save) {
    if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (std::filesystem::exists(path, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  } else if (path.has_parent_path()) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
}

}  // namespace

bool dialogs_available() { return gdk_display_get_default() != nullptr; }

void show_message(MessageDialog dialog, std::function<void(std::string pressed)> done) {
  auto job = std::make_unique<MessageJob>(MessageJob{std::move(dialog), std::move(done)});
  on_main_thread([job = std::move(job)]() mutable {
    const MessageDialog& options = job->dialog;
    // The text goes in as an argument of "%s", so a percent sign in the message is shown and not
    // read as a format.
    GtkWidget* widget =
        gtk_message_dialog_new(active_window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               message_type(options.kind), GTK_BUTTONS_NONE, "%s", options.message.c_str());
    if (options.title) gtk_window_set_title(GTK_WINDOW(widget), options.title->c_str());
    for (std::size_t i = 0; i < options.buttons.size(); ++i) {
      gtk_dialog_add_button(GTK_DIALOG(widget), options.buttons[i].c_str(), static_cast<gint>(i));
    }
    // Enter then presses the first button.
    if (!options.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(widget), 0);
    connect_job(widget, "response", G_CALLBACK(on_message_response), std::move(job));
    gtk_widget_show_all(widget);
  });
}

void show_file_dialog(FileDialog dialog, std::function<void(std::vector<std::string> paths)> done) {
  auto job = std::make_unique<FileJob>(FileJob{std::move(done)});
  on_main_thread([dialog = std::move(dialog), job = std::move(job)]() mutable {
    // `save` wins when both `save` and `directory` are set, here and in the fallback title.
    const GtkFileChooserAction action = dialog.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* fallback_title = dialog.save ? "Save" : dialog.directory ? "Choose a folder" : "Open";
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(dialog.title ? dialog.title->c_str() : fallback_title, active_window(), action,
                                    dialog.save ? "_Save" : "_Open", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(native);
    // Selecting several files has no meaning for a save, so `multiple` is ignored there.
    gtk_file_chooser_set_select_multiple(chooser, dialog.multiple && !dialog.save);
    if (dialog.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const auto& filter : dialog.filters) add_filter(chooser, filter);
    if (dialog.default_path) apply_default_path(chooser, dialog);
    connect_job(native, "response", G_CALLBACK(on_file_response), std::move(job));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  });
}

}  // namespace quorex::platform
