#pragma once

#include <functional>
#include <memory>

#include "shell/file_clipboard.h"

namespace quorex::shell {

// The desktop CLIPBOARD through GTK. Every GTK call runs on the GTK main thread; create and
// destroy it there, after the display is open. `owner_changed` runs on that thread each time
// a program (this one included) puts something new on the clipboard.
class GtkFileClipboard final : public FileClipboard {
 public:
  explicit GtkFileClipboard(std::function<void()> owner_changed);
  ~GtkFileClipboard() override;

  void write(ClipboardFileList list, std::function<void(Status)> done) override;
  void read(std::function<void(ClipboardContents)> done) override;

  struct Watch;

 private:
  std::unique_ptr<Watch> watch_;
};

}  // namespace quorex::shell
