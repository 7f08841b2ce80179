/*
 * Puts lists of files on the desktop clipboard and reads them back, with the GTK work handed to
 * the default main context. A write builds its texts once into an Offer, which GTK passes to serve
 * for each paste and to a clear callback when ownership ends. A read is a chain of asynchronous
 * requests carried by one heap Read, which finish deletes after calling done. held_offer joins the
 * two sides: a read uses it to report whether this program owns what it found.
 */
#include "shell/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>

namespace quorex::shell {

namespace {

// GTK carries these numbers as the info value of a target and hands them back to serve.
enum Target : guint { kGnome = 1, kUriList, kKdeCut, kText };

GdkAtom atom(std::string_view name) { return gdk_atom_intern(std::string(name).c_str(), FALSE); }

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Runs `fn` on the GTK main thread without waiting for it.
void post_main(std::function<void()> fn) {
  // A caller that owns the main context has fn run here, before this returns. The destroy notify
  // frees the heap copy once fn has run.
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// What this program offers while it owns the clipboard.
struct Offer {
  ClipboardFileTexts texts;
  bool cut = false;
};

// The offer the clipboard holds while this program owns it; GTK drops it when another program
// takes the clipboard. Touched on the GTK main thread only.
Offer* held_offer = nullptr;

// Answers under the target that was asked for, in 8-bit units. GTK copies the bytes, so a
// temporary string may be passed.
void set_bytes(GtkSelectionData* selection, const std::string& bytes) {
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
}

void serve(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto& offer = *static_cast<Offer*>(data);
  switch (info) {
    case kGnome: set_bytes(selection, offer.texts.gnome_copied_files); break;
    case kUriList: set_bytes(selection, offer.texts.uri_list); break;
    case kKdeCut: set_bytes(selection, "1"); break;
    // GTK converts the text to whichever text target was requested; -1 makes it measure the string
    // itself.
    case kText: gtk_selection_data_set_text(selection, offer.texts.plain_text.c_str(), -1); break;
    default: break;
  }
}

Status offer_files(const ClipboardFileList& list) {
  auto* offer = new Offer{clipboard_file_texts(list), list.operation == FileClipboardOperation::Cut};
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(targets, atom(kGnomeCopiedFilesTarget), 0, kGnome);
  gtk_target_list_add(targets, atom(kUriListTarget), 0, kUriList);
  // Offered for a cut only. After a copy, a reader asking for this marker gets nothing.
  if (offer->cut) gtk_target_list_add(targets, atom(kKdeCutSelectionTarget), 0, kKdeCut);
  gtk_target_list_add_text_targets(targets, kText);
  gint count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(targets, &count);
  // Replacing an earlier offer runs that offer's clear callback inside this call, which nulls
  // held_offer; the assignment further down then records the new one. The comparison in the
  // callback keeps an old offer from clearing a newer one.
  const bool owned = gtk_clipboard_set_with_data(clipboard(), table, static_cast<guint>(count), serve,
                                                 [](GtkClipboard*, gpointer data) {
                                                   if (held_offer == data) held_offer = nullptr;
                                                   delete static_cast<Offer*>(data);
                                                 },
                                                 offer);
  gtk_target_table_free(table, count);
  gtk_target_list_unref(targets);
  if (!owned) {
    delete offer;  // GTK keeps no callback of a refused offer
    return fail("Failed to put the files on the clipboard: the display refused the clipboard");
  }
  held_offer = offer;
  return {};
}

// The text of a received target; empty when none came or it is longer than a list may be.
std::string received_text(GtkSelectionData* selection) {
  const gint length = gtk_selection_data_get_length(selection);
  const guchar* bytes = gtk_selection_data_get_data(selection);
  // The length is negative when the owner could not supply the target, so it is tested before the
  // cast to an unsigned size.
  if (bytes == nullptr || length <= 0 || static_cast<std::size_t>(length) > kMaxClipboardListBytes) return {};
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  // Some programs end the text with a NUL: "a\0" becomes "a", and text without one is kept whole.
  return text.substr(0, text.find('\0'));
}

// One read: GNOME's list first, else the URI list and the KDE marker beside it.
struct Read {
  std::function<void(ClipboardContents)> done;
  std::string uri_list;

  static void start(Read* read) {
    gtk_clipboard_request_contents(clipboard(), atom(kGnomeCopiedFilesTarget), on_gnome, read);
  }
  // Deletes read, so a callback must return right after calling this. Ownership is looked up here,
  // at the end of the chain, not when the read began.
  static void finish(Read* read, std::optional<ClipboardFileList> list) {
    read->done(ClipboardContents{std::move(list), held_offer != nullptr});
    delete read;
  }
  static void on_gnome(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    auto* read = static_cast<Read*>(data);
    // A missing target arrives as empty text; whenever the parser finds no list in it, the URI
    // list is tried next.
    if (auto list = parse_gnome_copied_files(received_text(selection))) return finish(read, std::move(list));
    gtk_clipboard_request_contents(clipboard(), atom(kUriListTarget), on_uri_list, read);
  }
  static void on_uri_list(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    auto* read = static_cast<Read*>(data);
    // Copied because GTK's selection data is gone by the time the marker arrives in the next
    // callback.
    read->uri_list = received_text(selection);
    // Parsed once without a marker just to see whether there are files; if not, the third request
    // is spared.
    if (!parse_uri_list_files(read->uri_list, std::nullopt)) return finish(read, std::nullopt);
    gtk_clipboard_request_contents(clipboard(), atom(kKdeCutSelectionTarget), on_kde_cut, read);
  }
  static void on_kde_cut(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    auto* read = static_cast<Read*>(data);
    const std::string marker = received_text(selection);
    // The same text is parsed again, now with the marker. An absent marker is passed as an empty
    // string, not as nullopt.
    finish(read, parse_uri_list_files(read->uri_list, std::string_view(marker)));
  }
};

}  // namespace

struct GtkFileClipboard::Watch {
  std::function<void()> owner_changed;
  gulong handler = 0;
};

GtkFileClipboard::GtkFileClipboard(std::function<void()> owner_changed)
    : watch_(std::make_unique<Watch>(Watch{std::move(owner_changed), 0})) {
  watch_->handler = g_signal_connect(clipboard(), "owner-change",
                                     G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer data) {
                                       auto& watch = *static_cast<Watch*>(data);
                                       if (watch.owner_changed) watch.owner_changed();
                                     }),
                                     watch_.get());
}

GtkFileClipboard::~GtkFileClipboard() {
  // The signal holds the raw address of the Watch, so it is disconnected here, before watch_ is
  // destroyed.
  if (watch_->handler != 0) g_signal_handler_disconnect(clipboard(), watch_->handler);
}

void GtkFileClipboard::write(ClipboardFileList list, std::function<void(Status)> done) {
  post_main([list = std::move(list), done = std::move(done)] { done(offer_files(list)); });
}

void GtkFileClipboard::read(std::function<void(ClipboardContents)> done) {
  // mutable lets done be moved into the Read, which owns itself until finish.
  post_main([done = std::move(done)]() mutable { Read::start(new Read{std::move(done), {}}); });
}

}  // namespace quorex::shell
