#pragma once

// The embedded web-browser views: child web views laid over a program window, each under a
// label of its own. Only views this registry created are found by label; a program window's
// label names no view. Operations may come from any thread.

#include <string>

#include "core/result.h"

namespace quorex::shell {

struct WebViewBounds {
  double x = 0, y = 0, width = 1, height = 1;  // logical pixels of the hosting window
};

class WebBrowserViews {
 public:
  virtual ~WebBrowserViews() = default;

  virtual bool exists(const std::string& label) = 0;
  // A new view in `window` loading `url`, at least 1 by 1, hidden when `shown` is false.
  virtual Status create(const std::string& window, const std::string& label, const std::string& url,
                        WebViewBounds bounds, bool shown) = 0;
  // Position, size (each side at least 1) and shown or hidden, in one trip to the GTK thread.
  virtual Status place(const std::string& label, WebViewBounds bounds, bool shown) = 0;
  virtual Status show(const std::string& label) = 0;
  virtual Result<std::string> current_url(const std::string& label) = 0;
  virtual Status navigate(const std::string& label, const std::string& url) = 0;
  virtual Status reload(const std::string& label) = 0;
  virtual Status run_script(const std::string& label, const std::string& script) = 0;
  virtual Status close(const std::string& label) = 0;
};

}  // namespace quorex::shell
