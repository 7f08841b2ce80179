/*
 * Lists the installed font families through fontconfig, choosing one name per font pattern and
 * preferring the one in the user's language. system_font_families asks for the family names with
 * their language tags, then compares the tags with what user_language returns. A failed fontconfig
 * step gives an empty list, not an error.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <memory>
#include <string_view>

namespace quorex::platform {

namespace {

// "de_DE.UTF-8" → "de".
std::string user_language() {
  // A null second argument only queries the locale in force, so the result follows whatever the
  // process has set before.
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  std::string_view text = locale ? locale : "";
  if (text.empty() || text == "C" || text == "POSIX") return "en";
  return std::string(text.substr(0, text.find_first_of("_.@")));
}

}  // namespace

std::vector<std::string> system_font_families() {
  std::vector<std::string> names;
  // A configuration of this call's own, released at its end: the font collection is read
  // afresh on every call and nothing stays behind in the library's globals.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  if (!config) return names;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr), FcObjectSetDestroy);
  if (!pattern || !objects) return names;
  // The empty pattern matches every font; the object set limits each result to its family names
  // and their languages.
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config.get(), pattern.get(), objects.get()),
                                                              FcFontSetDestroy);
  if (!set) return names;

  const std::string language = user_language();
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    const char* first = nullptr;
    const char* english = nullptr;
    const char* local = nullptr;
    FcChar8* family = nullptr;
    // Name n and language tag n belong together, so both are read with the same index. The first
    // hit of each kind wins.
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      const char* name = reinterpret_cast<const char*>(family);
      if (first == nullptr) first = name;
      FcChar8* lang = nullptr;
      if (FcPatternGetString(font, FC_FAMILYLANG, n, &lang) == FcResultMatch) {
        std::string_view l = reinterpret_cast<const char*>(lang);
        if (local == nullptr && l == language) local = name;
        if (english == nullptr && (l == "en" || l == "en-us")) english = name;
      }
    }
    // With names A (fr) and B (en) and the user language "de", local stays null and B is chosen;
    // without B, the first name A is.
    const char* chosen = local ? local : english ? english : first;
    if (chosen != nullptr) names.emplace_back(chosen);
  }
  return names;
}

}  // namespace quorex::platform
