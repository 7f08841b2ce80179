/*
 * Answers questions about the host: kernel release and machine type from uname, the user's locale
 * from the environment, dark or light from GTK and GNOME settings. The functions do not depend on
 * each other and keep no state. A locale or theme that cannot be told comes back as nullopt, while
 * a failed uname is an error.
 */
#include "platform/os_info.h"

#include <gio/gio.h>
#include <sys/utsname.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "core/io_error.h"

namespace quorex::platform {

namespace {

// Folds 32-bit spellings together, so "i686" gives "x86" and "armv7l" gives "arm"; a name not
// listed, such as "x86_64", passes through.
std::string arch_name(std::string_view machine) {
  if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") return "x86";
  if (machine.starts_with("armv") || machine == "arm") return "arm";
  if (machine == "arm64") return "aarch64";
  return std::string(machine);
}

}  // namespace

Result<KernelInfo> kernel_info() {
  struct utsname name {};
  if (::uname(&name) != 0) return fail("Failed to read the system name: " + io_error_text(errno));
  return KernelInfo{arch_name(name.machine), name.release};
}

std::optional<std::string> posix_locale_to_bcp47(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  // Checked after the cut, so "C.UTF-8" also counts as no language, while "pt_BR.UTF-8" goes on as
  // "pt_BR" and ends as "pt-BR".
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag;
  for (char c : locale) {
    if (c == '_') {
      tag += '-';
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      tag += c;
    } else {
      return std::nullopt;
    }
  }
  return tag;
}

std::optional<std::string> user_locale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable with a value decides, even when it yields no tag: LC_ALL=C gives nullopt
    // without a look at LANG.
    if (value != nullptr && *value != '\0') return posix_locale_to_bcp47(value);
  }
  return std::nullopt;
}

std::optional<std::string> desktop_theme() {
  if (const char* gtk_theme = std::getenv("GTK_THEME"); gtk_theme != nullptr && *gtk_theme != '\0') {
    return std::string_view(gtk_theme).ends_with(":dark") ? "dark" : "light";
  }
  // g_settings_new aborts on a missing schema, so look it up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return std::nullopt;
  g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  // Reading a key the schema lacks aborts too, hence the second check.
  if (schema == nullptr || !g_settings_schema_has_key(schema, "color-scheme")) return std::nullopt;
  g_autoptr(GSettings) settings = g_settings_new_full(schema, nullptr, nullptr);
  g_autofree gchar* scheme = g_settings_get_string(settings, "color-scheme");
  return std::string_view(scheme) == "prefer-dark" ? "dark" : "light";
}

}  // namespace quorex::platform
