#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/event_sink.h"
#include "shell/gtk/gtk_windows.h"
#include "shell/web_browser_views.h"

namespace quorex::shell {

// Child WebKit views over GtkWindows' windows. They share one web context of their own, its
// data under `data_dir` when given: no init script, secret, message handler or asset scheme
// reaches their pages.
class GtkWebViews final : public WebBrowserViews {
 public:
  GtkWebViews(GtkWindows& windows, EventSink& events, std::optional<std::filesystem::path> data_dir);
  ~GtkWebViews() override;

  bool exists(const std::string& label) override;
  Status create(const std::string& window, const std::string& label, const std::string& url, WebViewBounds bounds,
                bool shown) override;
  Status place(const std::string& label, WebViewBounds bounds, bool shown) override;
  Status show(const std::string& label) override;
  Result<std::string> current_url(const std::string& label) override;
  Status navigate(const std::string& label, const std::string& url) override;
  Status reload(const std::string& label) override;
  Status run_script(const std::string& label, const std::string& script) override;
  Status close(const std::string& label) override;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quorex::shell
