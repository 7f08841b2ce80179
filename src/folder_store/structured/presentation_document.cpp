/*
 * Converts presentation documents between JSON and typed structs, and classifies a bundle's
 * presentation.json as absent, invalid or valid. The reader templates accept either Content, which
 * keeps the order and repeated keys of the text, or an already parsed Value; small overloads such
 * as entries_of and value_of hide the difference. Members that read_members does not recognize are
 * kept in extra and written back, so they survive a round trip. Writing goes through one builder
 * that yields an ordered tree for the file or a Value, and the ordered tree is then printed by
 * hand. Problems in the content become an invalid outcome, while failures to reach the file are
 * returned as errors.
 */
#include "folder_store/structured/presentation_document.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <utility>

#include "core/blake3_hash.h"
#include "core/file_bytes.h"
#include "json/text_cursor.h"

namespace quorex::folder_store::structured {

namespace {

using json::Content;
using json::ReadError;
using json::Value;
template <class T>
using ReadResult = Result<T, ReadError>;

// The entries of an object in their order (text order, repeated keys kept, for text; key order
// for a parsed tree), and the way from a node to a parsed value.
std::vector<std::pair<std::string_view, const Content*>> entries_of(const Content& c) {
  // The keys and pointers refer into the node, so the result must not outlive it.
  std::vector<std::pair<std::string_view, const Content*>> out;
  for (const auto& [key, value] : c.entries) out.emplace_back(key, &value);
  return out;
}
// A parsed object holds each key once, so the duplicate checks in the readers can only fire for
// Content.
std::vector<std::pair<std::string_view, const Value*>> entries_of(const Value& v) {
  std::vector<std::pair<std::string_view, const Value*>> out;
  for (const auto& [key, value] : v.items()) out.emplace_back(key, &value);
  return out;
}
bool is_object(const Content& c) { return c.kind == Content::Kind::map; }
bool is_object(const Value& v) { return v.is_object(); }
bool is_array(const Content& c) { return c.kind == Content::Kind::sequence; }
bool is_array(const Value& v) { return v.is_array(); }
// Builds a new value from text content, while the overload below just passes a reference through.
Value value_of(const Content& c) { return c.to_value(); }
const Value& value_of(const Value& v) { return v; }
std::vector<const Content*> elements_of(const Content& c) {
  std::vector<const Content*> out;
  for (const auto& item : c.items) out.push_back(&item);
  return out;
}
std::vector<const Value*> elements_of(const Value& v) {
  std::vector<const Value*> out;
  for (const auto& item : v) out.push_back(&item);
  return out;
}

// Names the expected type as "struct" plus the name, so a page given as an array is reported as
// not being a "struct PagePresentation".
template <class N>
ReadError not_a_record(const N& node, std::string_view name) {
  return json::invalid_type(json::describe_found(node), std::string("struct ") + std::string(name));
}

template <class T, class N>
json::ReadStatus read_into(T& field, const N& node) {
  // On a type mismatch the macro returns before the assignment, so the field keeps its earlier
  // value.
  field = QX_TRY(json::from_value<T>(value_of(node)));
  return {};
}

// Walks an object's members: `own(key, node)` answers true when it took the key; the rest
// becomes extra members, a repeated key ending with its last value. An own key met twice
// fails before its value is looked at.
template <std::size_t K, class N, class Own>
json::ReadStatus read_members(const N& node, std::string_view name, const std::array<std::string_view, K>& keys,
                              ExtraMembers* extra, Own&& own) {
  // Missing keys are not noticed here. A caller that requires one records that it was seen, as
  // read_document does; otherwise the field stays as constructed.
  if (!is_object(node)) return fail(not_a_record(node, name));
  std::array<bool, K> seen{};
  for (const auto& [key, value] : entries_of(node)) {
    std::size_t i = 0;
    while (i < K && keys[i] != key) ++i;
    if (i == K) {
      // For {"x":1,"x":2} this leaves x as 2. With a null extra, unknown members would be dropped.
      if (extra) extra->insert_or_assign(std::string(key), value_of(*value));
      continue;
    }
    // Checked before the value is read, so {"name":"a","name":1} fails as a duplicate field and
    // not as a wrong type.
    if (seen[i]) return fail(json::duplicate_field(keys[i]));
    seen[i] = true;
    QX_TRY_VOID(own(i, *value));
  }
  return {};
}

template <class N>
ReadResult<FolderDisplayPresentation> read_folder_display_presentation(const N& node) {
  // The position of a key here is the case number in the switch below, so the two have to change
  // together. The same holds for the other key arrays.
  static constexpr std::array<std::string_view, 3> keys = {"name", "icon", "iconColor"};
  FolderDisplayPresentation d;
  QX_TRY_VOID(read_members(node, "FolderDisplayPresentation", keys, &d.extra, [&](std::size_t i, const N& v) {
    switch (i) {
      case 0: return read_into(d.name, v);
      case 1: return read_into(d.icon, v);
      default: return read_into(d.iconColor, v);
    }
  }));
  return d;
}

template <class N>
ReadResult<StructuredFolderHeaderPresentation> read_header(const N& node) {
  static constexpr std::array<std::string_view, 2> keys = {"fileHidden", "pageHidden"};
  StructuredFolderHeaderPresentation h;
  QX_TRY_VOID(read_members(node, "StructuredFolderHeaderPresentation", keys, &h.extra,
                           [&](std::size_t i, const N& v) {
                             // Index 0 is fileHidden; the only other index read_members can pass
                             // here is 1.
                             return i == 0 ? read_into(h.fileHidden, v) : read_into(h.pageHidden, v);
                           }));
  return h;
}

template <class N>
ReadResult<PagePresentation> read_page(const N& node) {
  static constexpr std::array<std::string_view, 4> keys = {"propertyOrder", "propertyVisibility", "compactProperties",
                                                           "fullWidth"};
  PagePresentation p;
  QX_TRY_VOID(read_members(node, "PagePresentation", keys, &p.extra, [&](std::size_t i, const N& v) {
    switch (i) {
      case 0: return read_into(p.propertyOrder, v);
      case 1: {
        // The map is walked by hand because its keys are free property names. Their values are
        // kept as they are, of whatever JSON type.
        if (!is_object(v)) return json::ReadStatus(fail(json::invalid_type(json::describe_found(v), "a map")));
        // A property repeated inside this map ends with its last value, unlike a repeated
        // propertyVisibility key, which fails.
        for (const auto& [key, value] : entries_of(v)) p.propertyVisibility.insert_or_assign(std::string(key), value_of(*value));
        return json::ReadStatus{};
      }
      case 2: return read_into(p.compactProperties, v);
      default: return read_into(p.fullWidth, v);
    }
  }));
  return p;
}

// Checks only that the node is an object. All members, repeated ones included, are handed on in
// order, and the workspace reader decides what they mean.
template <class N>
ReadResult<ViewStatePresentation> read_view_state(const N& node) {
  if (!is_object(node)) return fail(not_a_record(node, "ViewStatePresentation"));
  std::vector<std::pair<std::string, Value>> members;
  for (const auto& [key, value] : entries_of(node)) members.emplace_back(std::string(key), value_of(*value));
  return workspace::read_view_state_presentation(members);
}

// A saved view is stored flat: its id, name and icon sit beside the view state members. These
// three are picked out and the rest is read as state, so {"id":"a","viewMode":"list"} gives the id
// "a" and a state read from viewMode alone.
template <class N>
ReadResult<SavedViewPresentation> read_saved_view(const N& node) {
  if (!is_object(node)) return fail(not_a_record(node, "SavedViewPresentation"));
  SavedViewPresentation view;
  bool seen_id = false, seen_name = false, seen_icon = false;
  std::vector<std::pair<std::string, Value>> held;
  for (const auto& [key, value] : entries_of(node)) {
    bool* seen = key == "id" ? &seen_id : key == "name" ? &seen_name : key == "icon" ? &seen_icon : nullptr;
    if (!seen) {
      held.emplace_back(std::string(key), value_of(*value));
      continue;
    }
    // Covers only the three keys handled here; repeats among the other members go on to the state
    // reader.
    if (*seen) return fail(json::duplicate_field(key));
    *seen = true;
    if (key == "id") QX_TRY_VOID(read_into(view.id, *value));
    else if (key == "name") QX_TRY_VOID(read_into(view.name, *value));
    else QX_TRY_VOID(read_into(view.icon, *value));
  }
  // Only the id is required. A view without a name keeps the name it was constructed with.
  if (!seen_id) return fail(json::missing_field("id"));
  view.state = QX_TRY(workspace::read_view_state_presentation(held));
  return view;
}

template <class N>
ReadResult<std::vector<SavedViewPresentation>> read_saved_view_list(const N& node) {
  if (!is_array(node)) return fail(json::invalid_type(json::describe_found(node), "a sequence"));
  std::vector<SavedViewPresentation> views;
  // One unreadable view fails the whole list, and with it the document.
  for (const N* element : elements_of(node)) views.push_back(QX_TRY(read_saved_view(*element)));
  return views;
}

template <class N>
ReadResult<StructuredPresentationDocument> read_document(const N& node) {
  static constexpr std::array<std::string_view, 7> keys = {"documentVersion", "presentationRevision", "folderDisplay",
                                                           "folderHeader",    "page",                 "folderDefaults",
                                                           "savedViews"};
  StructuredPresentationDocument d;
  // Set as soon as the key is met, so a version of the wrong type gives its own type error and not
  // a missing field.
  bool version = false, revision = false;
  QX_TRY_VOID(read_members(node, "StructuredPresentationDocument", keys, &d.extra, [&](std::size_t i, const N& v) -> json::ReadStatus {
    switch (i) {
      case 0: version = true; return read_into(d.documentVersion, v);
      case 1: revision = true; return read_into(d.presentationRevision, v);
      case 2: d.folderDisplay = QX_TRY(read_folder_display_presentation(v)); return {};
      case 3: d.folderHeader = QX_TRY(read_header(v)); return {};
      case 4: d.page = QX_TRY(read_page(v)); return {};
      case 5: d.folderDefaults = QX_TRY(read_view_state(v)); return {};
      default: d.savedViews = QX_TRY(read_saved_view_list(v)); return {};
    }
  }));
  // These two are the only required members. Whether the version number is supported is not judged
  // here but in read_structured_presentation.
  if (!version) return fail(json::missing_field("documentVersion"));
  if (!revision) return fail(json::missing_field("presentationRevision"));
  return d;
}

// --- writing: one builder for both forms. `J` is an ordered tree for the file (members in
// document order) or a parsed tree (members in key order).

template <class J>
J opaque(const Value& v) {
  // Between equal types this is a plain copy. The ordered tree is a different type, so the value
  // passes through its text form; an exception raised there is caught by the encode functions.
  if constexpr (std::is_same_v<J, Value>) {
    return v;
  } else {
    return J::parse(v.dump());  // keys of an opaque object stay in key order
  }
}

template <class J>
void put_extra(J& out, const ExtraMembers& extra) {
  // Assigning to a key that is already present would replace its value; read_members prevents this
  // by keeping known keys out of extra. Called after the known members, so in the file the extras
  // come last.
  for (const auto& [key, value] : extra) out[key] = opaque<J>(value);
}

// The order of these statements is the order of the members in the file. Moving one changes the
// encoded bytes and therefore the hash of the file. A field added here must also be tested in
// is_empty_view_state.
template <class J>
void put_view_state(J& out, const ViewStatePresentation& s) {
  auto text = [&](const char* key, const std::optional<std::string>& v) {
    if (v) out[key] = *v;
  };
  auto any = [&](const char* key, const std::optional<Value>& v) {
    if (v) out[key] = opaque<J>(*v);
  };
  text("viewMode", s.viewMode);
  text("sortBy", s.sortBy);
  text("sortDirection", s.sortDirection);
  any("sortCriteria", s.sortCriteria);
  any("filterGroup", s.filterGroup);
  text("groupByProperty", s.groupByProperty);
  text("groupDirection", s.groupDirection);
  text("boardsColumnProperty", s.boardsColumnProperty);
  text("calendarDateSource", s.calendarDateSource);
  text("calendarScope", s.calendarScope);
  // An optional is written whenever it holds a value, so an explicit false or zero is kept apart
  // from a member that was not given.
  if (s.calendarAnchorDate) out["calendarAnchorDate"] = *s.calendarAnchorDate;
  if (s.calendarUnscheduledPanelOpen) out["calendarUnscheduledPanelOpen"] = *s.calendarUnscheduledPanelOpen;
  // An empty list that is present is written as [], whereas an empty columnConfig below is left
  // out.
  if (s.collapsedGroups) out["collapsedGroups"] = J(*s.collapsedGroups);
  text("filterScope", s.filterScope);
  if (s.showFiles) out["showFiles"] = *s.showFiles;
  if (!s.columnConfig.empty()) {
    J columns = J::array();
    for (const auto& c : s.columnConfig) columns.push_back(opaque<J>(c));
    out["columnConfig"] = std::move(columns);
  }
  // Written only when set; its absence stands for false. The same goes for compactRows.
  if (s.calculationRowVisible) out["calculationRowVisible"] = true;
  if (s.itemSize) out["itemSize"] = *s.itemSize;
  if (s.compactRows) out["compactRows"] = true;
  any("viewOptionOverrides", s.viewOptionOverrides);
  any("displayAsOverrides", s.displayAsOverrides);
  put_extra(out, s.extra);
}

// Leaves out empty parts, so a document with nothing else set encodes as documentVersion,
// presentationRevision and folderHeader.
template <class J>
J build(const StructuredPresentationDocument& d) {
  J out = J::object();
  out["documentVersion"] = d.documentVersion;
  out["presentationRevision"] = d.presentationRevision;
  const auto& display = d.folderDisplay;
  // The extras count too: a folderDisplay of {"x":1} is kept, while {} disappears on the next
  // write.
  if (display.name || display.icon || display.iconColor || !display.extra.empty()) {
    J v = J::object();
    if (display.name) v["name"] = *display.name;
    if (display.icon) v["icon"] = *display.icon;
    if (display.iconColor) v["iconColor"] = opaque<J>(*display.iconColor);
    put_extra(v, display.extra);
    out["folderDisplay"] = std::move(v);
  }
  // Written unconditionally with both flags, unlike the parts around it.
  J header = J::object();
  header["fileHidden"] = d.folderHeader.fileHidden;
  header["pageHidden"] = d.folderHeader.pageHidden;
  put_extra(header, d.folderHeader.extra);
  out["folderHeader"] = std::move(header);
  const auto& page = d.page;
  if (!page.propertyOrder.empty() || !page.propertyVisibility.empty() || page.compactProperties || page.fullWidth ||
      !page.extra.empty()) {
    J v = J::object();
    if (!page.propertyOrder.empty()) v["propertyOrder"] = J(page.propertyOrder);
    if (!page.propertyVisibility.empty()) {
      J vis = J::object();
      for (const auto& [key, value] : page.propertyVisibility) vis[key] = opaque<J>(value);
      v["propertyVisibility"] = std::move(vis);
    }
    if (page.compactProperties) v["compactProperties"] = true;
    if (page.fullWidth) v["fullWidth"] = true;
    put_extra(v, page.extra);
    out["page"] = std::move(v);
  }
  // Without this test an unset state would be written as an empty object.
  if (!is_empty_view_state(d.folderDefaults)) {
    J v = J::object();
    put_view_state(v, d.folderDefaults);
    out["folderDefaults"] = std::move(v);
  }
  if (!d.savedViews.empty()) {
    J views = J::array();
    for (const auto& view : d.savedViews) {
      J v = J::object();
      v["id"] = view.id;
      v["name"] = view.name;
      if (view.icon) v["icon"] = *view.icon;
      // Puts the state members into the view's own object, the flat layout that read_saved_view
      // takes apart.
      put_view_state(v, view.state);
      views.push_back(std::move(v));
    }
    out["savedViews"] = std::move(views);
  }
  put_extra(out, d.extra);
  return out;
}

// Drops the plus sign of an exponent: "1e+20" becomes "1e20", while "1e-7" has no "e+" and stays
// as it is.
std::string format_number(double value) {
  std::string text = json::format_f64(value);
  if (auto e = text.find("e+"); e != std::string::npos) text.erase(e + 1, 1);
  return text;
}

// Two spaces per level, so level 2 gives four.
void put_indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

// Prints the tree recursively, one member or element per line. The caller has already placed the
// start of the value, so only the inner lines and the closing bracket are indented here. No
// newline follows the value; encode_structured_presentation adds the final one.
void pretty(std::string& out, const nlohmann::ordered_json& v, int level) {
  using T = nlohmann::ordered_json::value_t;
  switch (v.type()) {
    case T::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      std::size_t n = 0;
      for (const auto& [key, value] : v.items()) {
        put_indent(out, level + 1);
        json::append_quoted(out, key);
        out += ": ";
        pretty(out, value, level + 1);
        // n counts the entries written, this one included: of three, the first two get a comma and
        // the last none.
        if (++n < v.size()) out += ',';
        out += '\n';
      }
      put_indent(out, level);
      out += '}';
      return;
    }
    case T::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      std::size_t n = 0;
      for (const auto& value : v) {
        put_indent(out, level + 1);
        pretty(out, value, level + 1);
        if (++n < v.size()) out += ',';
        out += '\n';
      }
      put_indent(out, level);
      out += ']';
      return;
    }
    case T::string: json::append_quoted(out, v.get_ref<const std::string&>()); return;
    case T::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case T::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    // Kept apart from signed integers because values above the signed 64-bit maximum would not fit
    // that type.
    case T::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case T::number_float: out += format_number(v.get<double>()); return;
    // JSON null ends up here.
    default: out += "null"; return;
  }
}

ProfileStoreError encode_error(std::string_view reason) {
  return ProfileStoreError::invalid("failed to encode Structured Folder presentation: " + std::string(reason));
}

}  // namespace

// Has to cover each field that put_view_state writes. Were one left out, folder defaults holding
// only that field would be taken as empty and lost when the document is built.
bool is_empty_view_state(const ViewStatePresentation& s) {
  return !s.viewMode && !s.sortBy && !s.sortDirection && !s.sortCriteria && !s.filterGroup && !s.groupByProperty &&
         !s.groupDirection && !s.boardsColumnProperty && !s.calendarDateSource && !s.calendarScope &&
         !s.calendarAnchorDate && !s.calendarUnscheduledPanelOpen && !s.collapsedGroups && !s.filterScope &&
         !s.showFiles && s.columnConfig.empty() && !s.calculationRowVisible && !s.itemSize && !s.compactRows &&
         !s.viewOptionOverrides && !s.displayAsOverrides && s.extra.empty();
}

Result<StructuredPresentationDocument, ReadError> read_structured_presentation_document(std::string_view text) {
  // Reads into Content instead of a Value, because a Value would already have merged repeated keys
  // and hidden the duplicates that the readers reject.
  json::Cursor cursor(text);
  Content content = QX_TRY(cursor.content());
  // Rejects anything that follows the document in the text.
  QX_TRY_VOID(cursor.end_of_text());
  auto document = read_document(content);
  if (!document) {
    ReadError error = document.error();
    // The readers work on nodes and know no text position, so an error without one gets it from
    // the cursor, which by now has gone through the whole text.
    if (!error.positioned()) cursor.locate(error);
    return fail(std::move(error));
  }
  return document;
}

Result<std::string, ProfileStoreError> encode_structured_presentation(const StructuredPresentationDocument& document) {
  // The JSON library reports failures by throwing. They are turned into an error result here, and
  // the partly filled string is discarded.
  try {
    std::string out;
    out.reserve(256);
    pretty(out, build<nlohmann::ordered_json>(document), 0);
    out += '\n';
    return out;
  } catch (const std::exception& e) {
    return fail(encode_error(e.what()));
  }
}

// Uses the same builder as the file form, so both leave out the same members; only the member
// order differs.
Result<Value, ProfileStoreError> structured_presentation_to_value(const StructuredPresentationDocument& document) {
  try {
    return build<Value>(document);
  } catch (const std::exception& e) {
    return fail(encode_error(e.what()));
  }
}

// Takes an already parsed value, so its errors are not given a text position. Unlike reading from
// the bundle, this accepts a documentVersion other than 1.
Result<StructuredPresentationDocument, ProfileStoreError> structured_presentation_from_value(const Value& value) {
  auto document = read_document(value);
  if (!document) {
    return fail(ProfileStoreError::invalid("Structured Folder presentation is invalid: " + document.error().display()));
  }
  return std::move(document).value();
}

// Member notes use the same form: settling compares a stored target hash for equality with the
// hash of the file. Changing the prefix or digest on one side alone would make finished writes
// look as if they had not landed.
std::string observed_hash(std::string_view bytes) { return "blake3:" + blake3_hex(bytes); }

Result<PresentationReadOutcome, ProfileStoreError> read_structured_presentation(const std::filesystem::path& bundle) {
  const std::filesystem::path path = bundle / "presentation.json";
  struct stat st {};
  // Does not follow a symbolic link, so a link at this path fails the regular file test below even
  // when its target is a regular file.
  if (::lstat(path.c_str(), &st) != 0) {
    int err = errno;
    if (err == ENOENT) return PresentationReadOutcome{PresentationAbsent{}};
    return fail(ProfileStoreError::io("failed to inspect Structured Folder presentation",
                                      std::error_code(err, std::generic_category())));
  }
  // Only a regular file is read; a pipe or device in its place would block or stream.
  if (!S_ISREG(st.st_mode)) {
    return PresentationReadOutcome{PresentationInvalid{"presentation.json must be a regular file inside its bundle"}};
  }
  // Reads at most up to a fixed limit; a file beyond it is reported as invalid with the reader's
  // own message.
  auto bytes = read_file_bytes(path, kPresentationReadLimit);
  if (!bytes) {
    std::error_code error = bytes.error();
    // The file can vanish or be replaced between the lstat and this read, so absence and a
    // non-regular file are handled a second time.
    if (error == std::errc::no_such_file_or_directory) return PresentationReadOutcome{PresentationAbsent{}};
    // Tells the file reader's own errors from those of the system by their category. Its own
    // errors describe the file and become an invalid outcome; the others are returned as I/O
    // failures.
    if (error.category() == make_error_code(FileReadError::NotRegular).category()) {
      // Only the low byte of the value is compared with the error code; higher bits are ignored.
      if ((error.value() & 0xFF) == static_cast<int>(FileReadError::TooLarge)) {
        return PresentationReadOutcome{PresentationInvalid{"Structured Folder presentation is invalid: " + error.message()}};
      }
      return PresentationReadOutcome{PresentationInvalid{"presentation.json must be a regular file inside its bundle"}};
    }
    return fail(ProfileStoreError::io("failed to read Structured Folder presentation", error));
  }
  auto document = read_structured_presentation_document(*bytes);
  if (!document) {
    return PresentationReadOutcome{
        PresentationInvalid{"Structured Folder presentation is invalid: " + document.error().display()}};
  }
  // Tested after the whole document has been read, so a text of another version whose members do
  // not fit these types is reported with the read error and not as unsupported.
  if (document->documentVersion != 1) {
    return PresentationReadOutcome{PresentationInvalid{"Structured Folder presentation version " +
                                                       std::to_string(document->documentVersion) +
                                                       " is not supported"}};
  }
  // Hashes the bytes as read, not a new encoding. Two files that differ only in spacing give equal
  // documents but different hashes.
  return PresentationReadOutcome{PresentationValid{std::move(document).value(), observed_hash(*bytes)}};
}

Result<LoadedStructuredPresentation, ProfileStoreError> load_structured_presentation_state(
    const std::filesystem::path& bundle) {
  PresentationReadOutcome outcome = QX_TRY(read_structured_presentation(bundle));
  LoadedStructuredPresentation loaded;
  // An absent file matches neither branch, so the result stays as constructed. The hash of a valid
  // file is not passed on, and I/O failures have already returned above.
  if (auto* valid = std::get_if<PresentationValid>(&outcome)) {
    loaded.state = StructuredPresentationState::Valid;
    loaded.document = std::move(valid->document);
  } else if (auto* invalid = std::get_if<PresentationInvalid>(&outcome)) {
    loaded.state = StructuredPresentationState::Invalid;
    loaded.reason = std::move(invalid->reason);
  }
  return loaded;
}

}  // namespace quorex::folder_store::structured
