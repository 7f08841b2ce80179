/*
 * Checks the JSON form of a presentation document in both directions: text is parsed, then encoded
 * again and compared byte for byte, or refused with a message of which a part is matched. The last
 * test works on a bundle folder instead, putting different things at presentation.json and
 * checking how the reader classifies them. There a refused file is still a successful call, whose
 * outcome holds PresentationInvalid with a reason. The tests share nothing but the constant golden
 * text and the two helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "folder_store/structured/presentation_document.h"
#include "support/home_env.h"

namespace quorex::folder_store::structured {
namespace {

using testing::HomeEnv;

// Binary mode keeps the bytes as given, which the size and hash checks need. The default open mode
// empties an existing file, and the stream closes on return, so the next read sees the whole new
// text.
void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Nothing here reads the environment; the home folders are pointed away all the same.
class StructuredPresentationDocumentTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this is set up again every time.
  HomeEnv env;
};

// A failed encoding is recorded with EXPECT, since ASSERT can't be used in a function that returns
// a value. The empty string then also fails the caller's comparison with the expected text.
std::string encoded(const StructuredPresentationDocument& document) {
  auto bytes = encode_structured_presentation(document);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
  return bytes.value_or("");
}

TEST_F(StructuredPresentationDocumentTest, DefaultDocumentIsTheEightLineFile) {
  const std::string expected =
      "{\n"
      "  \"documentVersion\": 1,\n"
      "  \"presentationRevision\": 0,\n"
      "  \"folderHeader\": {\n"
      "    \"fileHidden\": false,\n"
      "    \"pageHidden\": false\n"
      "  }\n"
      "}\n";
  // Guards the literal above against a slip in editing: the eight lines with their newlines come
  // to 130 bytes.
  EXPECT_EQ(expected.size(), 130u);
  // Of the sections, only folderHeader is written at its defaults, with both flags spelled out;
  // the empty ones leave no key behind.
  EXPECT_EQ(encoded(StructuredPresentationDocument{}), expected);
}

// Every record filled, in the written order: reading and encoding gives the same bytes.
constexpr std::string_view kGolden = R"({
  "documentVersion": 1,
  "presentationRevision": 7,
  "folderDisplay": {
    "name": "Photos \"2024\"\t/ é",
    "icon": "folder-camera",
    "iconColor": {
      "kind": "theme",
      "token": "blue"
    },
    "zExtra": null
  },
  "folderHeader": {
    "fileHidden": true,
    "pageHidden": false,
    "later": 1
  },
  "page": {
    "propertyOrder": [
      "b",
      "a",
      "b"
    ],
    "propertyVisibility": {
      "a": "always",
      "b": 3
    },
    "compactProperties": true,
    "fullWidth": true
  },
  "folderDefaults": {
    "viewMode": "details",
    "filterGroup": {
      "logic": "and",
      "type": "group"
    },
    "calendarAnchorDate": -5,
    "calendarUnscheduledPanelOpen": false,
    "collapsedGroups": [],
    "showFiles": false,
    "columnConfig": [
      {
        "id": "name",
        "width": 1.5e-7
      },
      null
    ],
    "calculationRowVisible": true,
    "itemSize": 96.0,
    "compactRows": true,
    "displayAsOverrides": {}
  },
  "savedViews": [
    {
      "id": "v1",
      "name": "",
      "icon": "star",
      "sortCriteria": [
        {
          "order": "asc",
          "property": "name"
        }
      ],
      "itemSize": 1e16,
      "unknownViewKey": [
        1,
        2
      ]
    }
  ],
  "alpha": {
    "x": [
      true
    ]
  },
  "zeta": 18446744073709551615
}
)";

// The golden text holds values that a careless round trip would change: 96.0 must keep its
// fraction, 1e16 its exponent, 18446744073709551615 its full 64 bits, and propertyOrder its second
// "b". Unknown keys such as zExtra, later and zeta come after the known ones of their object.
TEST_F(StructuredPresentationDocumentTest, GoldenDocumentRoundTripsByteForByte) {
  auto document = read_structured_presentation_document(kGolden);
  ASSERT_TRUE(document) << document.error().display();
  // A key the view doesn't know is kept in the extra members of its state, which is how it
  // survives to be written again.
  EXPECT_EQ(document->savedViews.at(0).state.extra.count("unknownViewKey"), 1u);
  // The raw string ends with a newline after the last brace, so the encoder has to write one too.
  EXPECT_EQ(encoded(*document), kGolden);

  // The value-tree form holds the same members in key order and reads back to the same bytes.
  auto value = structured_presentation_to_value(*document);
  ASSERT_TRUE(value);
  // In the text alpha comes after savedViews, but sorted by key it precedes documentVersion. Being
  // first here shows that the tree has lost the written order, which the encoding below must
  // restore.
  EXPECT_EQ(value->begin().key(), "alpha");
  auto back = structured_presentation_from_value(*value);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(encoded(*back), kGolden);
}

// Empty sections, a null sortCriteria and the two row flags at false vanish, while showFiles keeps
// its false. The rewrite also adds things: folderHeader with its defaults, an empty name for the
// view, and 96 as 96.0. The members of filterGroup come out in key order, logic before type,
// although they were read the other way round.
TEST_F(StructuredPresentationDocumentTest, OmissionRulesOnRewrite) {
  auto document = read_structured_presentation_document(R"({"documentVersion":1,"presentationRevision":2,
    "folderDefaults":{},"page":{},"folderDisplay":{},
    "savedViews":[{"id":"a","sortCriteria":null,"calculationRowVisible":false,"compactRows":false,
                   "showFiles":false,"itemSize":96,"filterGroup":{"type":"t","logic":"l"}}]})");
  ASSERT_TRUE(document) << document.error().display();
  EXPECT_EQ(encoded(*document),
            "{\n  \"documentVersion\": 1,\n  \"presentationRevision\": 2,\n  \"folderHeader\": {\n"
            "    \"fileHidden\": false,\n    \"pageHidden\": false\n  },\n  \"savedViews\": [\n    {\n"
            "      \"id\": \"a\",\n      \"name\": \"\",\n      \"filterGroup\": {\n        \"logic\": \"l\",\n"
            "        \"type\": \"t\"\n      },\n      \"showFiles\": false,\n      \"itemSize\": 96.0\n    }\n"
            "  ]\n}\n");
}

// One input for the parser. The text is an owning string because the depth case is put together at
// run time.
struct ReaderCase {
  const char* name;
  std::string text;
  const char* error;  // a part of the message, or nullptr when the text reads
};

TEST_F(StructuredPresentationDocumentTest, ReaderCases) {
  // With the document object around them, the 130 arrays make 131 open levels. They sit under the
  // unknown key x, so members without a field of their own count towards the limit too.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  // Near pairs mark the borders. 18446744073709551615 still fits the u64 revision, while
  // 4294967296 is one past the largest u32 version. A version of 1.0 is refused although its value
  // is whole. Null is taken for the display name and a view's icon, but not for a header flag, the
  // header or the view list. Version 2 parses, because the supported version is checked later,
  // when the file's state is loaded.
  const ReaderCase cases[] = {
      {"minimal", R"({"documentVersion":1,"presentationRevision":0})", nullptr},
      {"whitespace around", " \t\r\n{\"documentVersion\":1,\"presentationRevision\":0}\r\n\t ", nullptr},
      {"version 2 reads", R"({"documentVersion":2,"presentationRevision":0})", nullptr},
      {"repeated key", R"({"documentVersion":1,"presentationRevision":0,"page":{},"page":{}})",
       "duplicate field `page`"},
      {"repeated nested key", R"({"documentVersion":1,"presentationRevision":0,"folderHeader":{"fileHidden":true,"fileHidden":true}})",
       "duplicate field `fileHidden`"},
      {"repeated view key", R"({"documentVersion":1,"presentationRevision":0,"savedViews":[{"id":"a","viewMode":"x","viewMode":"y"}]})",
       "duplicate field `viewMode`"},
      {"trailing value", R"({"documentVersion":1,"presentationRevision":0}{})", "trailing characters"},
      {"byte-order mark", "\xEF\xBB\xBF{\"documentVersion\":1,\"presentationRevision\":0}", "expected value"},
      {"version 1.0", R"({"documentVersion":1.0,"presentationRevision":0})", "invalid type: floating point `1.0`, expected u32"},
      {"version -1", R"({"documentVersion":-1,"presentationRevision":0})", "invalid value: integer `-1`, expected u32"},
      {"no version", R"({"presentationRevision":0})", "missing field `documentVersion`"},
      {"no revision", R"({"documentVersion":1})", "missing field `presentationRevision`"},
      {"saved view without id", R"({"documentVersion":1,"presentationRevision":0,"savedViews":[{"name":"x"}]})",
       "missing field `id`"},
      {"anchor date fraction", R"({"documentVersion":1,"presentationRevision":0,"folderDefaults":{"calendarAnchorDate":1.5}})",
       "expected i64"},
      {"header null", R"({"documentVersion":1,"presentationRevision":0,"folderHeader":null})",
       "expected struct StructuredFolderHeaderPresentation"},
      {"array document", R"([1,2])", "invalid type: sequence, expected struct StructuredPresentationDocument"},
      {"empty object", "{}", "missing field `documentVersion`"},
      {"version past u32", R"({"documentVersion":4294967296,"presentationRevision":0})",
       "invalid value: integer `4294967296`, expected u32"},
      {"version as text", R"({"documentVersion":"1","presentationRevision":0})", "invalid type: string \"1\", expected u32"},
      {"largest revision", R"({"documentVersion":1,"presentationRevision":18446744073709551615})", nullptr},
      {"revision -1", R"({"documentVersion":1,"presentationRevision":-1})", "invalid value: integer `-1`, expected u64"},
      {"saved views null", R"({"documentVersion":1,"presentationRevision":0,"savedViews":null})",
       "invalid type: null, expected a sequence"},
      {"page as array", R"({"documentVersion":1,"presentationRevision":0,"page":[]})",
       "invalid type: sequence, expected struct PagePresentation"},
      {"header flag null", R"({"documentVersion":1,"presentationRevision":0,"folderHeader":{"fileHidden":null}})",
       "invalid type: null, expected a boolean"},
      {"display name null", R"({"documentVersion":1,"presentationRevision":0,"folderDisplay":{"name":null,"iconColor":{"r":1}}})",
       nullptr},
      {"display icon number", R"({"documentVersion":1,"presentationRevision":0,"folderDisplay":{"icon":5}})",
       "invalid type: integer `5`, expected a string"},
      {"property order number", R"({"documentVersion":1,"presentationRevision":0,"page":{"propertyOrder":["a",1]}})",
       "invalid type: integer `1`, expected a string"},
      {"saved view icon null", R"({"documentVersion":1,"presentationRevision":0,"savedViews":[{"id":"a","icon":null}]})", nullptr},
      {"depth limit", R"({"documentVersion":1,"presentationRevision":0,"x":)" + deep + "}", "recursion limit"},
  };
  for (const auto& c : cases) {
    auto document = read_structured_presentation_document(c.text);
    if (c.error == nullptr) {
      // gtest evaluates the streamed text only when the check fails, so error() isn't asked of a
      // document that was read.
      EXPECT_TRUE(document) << c.name << ": " << document.error().display();
    } else {
      // Stops the test at a text that was wrongly accepted, since the next check needs an error to
      // look at.
      ASSERT_FALSE(document) << c.name;
      // A part is enough, so whatever else display() puts around the message stays free to change.
      EXPECT_NE(document.error().display().find(c.error), std::string::npos) << c.name << ": " << document.error().display();
    }
  }
}

// The steps build on one another: each clears or overwrites what the one before left at the path,
// so their order matters.
TEST(StructuredPresentationFile, ClassifiesWhatLiesAtPresentationJson) {
  HomeEnv env;
  const auto bundle = env.root() / "bundle";
  std::filesystem::create_directories(bundle);
  const auto file = bundle / "presentation.json";

  // The folder exists but holds no file. That is a normal outcome and not an error.
  auto outcome = read_structured_presentation(bundle);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<PresentationAbsent>(*outcome));

  std::filesystem::create_directory(file);
  outcome = read_structured_presentation(bundle);
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(std::holds_alternative<PresentationInvalid>(*outcome));
  EXPECT_EQ(std::get<PresentationInvalid>(*outcome).reason, "presentation.json must be a regular file inside its bundle");
  std::filesystem::remove(file);

  write_text(bundle / "elsewhere.json", R"({"documentVersion":1,"presentationRevision":0})");
  // The target would be a valid document if read directly, so the invalid outcome shows that the
  // link itself is judged and not what it points to.
  std::filesystem::create_symlink(bundle / "elsewhere.json", file);
  outcome = read_structured_presentation(bundle);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<PresentationInvalid>(*outcome));
  // Removes the link and leaves its target. Without this the next write would go through the link
  // into elsewhere.json.
  std::filesystem::remove(file);

  write_text(file, R"({"documentVersion":2,"presentationRevision":0})");
  // The text parses, as the reader cases show, but loading the state also looks at the version and
  // turns it into an invalid state with a reason.
  auto loaded = load_structured_presentation_state(bundle);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->state, StructuredPresentationState::Invalid);
  EXPECT_EQ(loaded->reason, "Structured Folder presentation version 2 is not supported");

  // A file above the read limit is not read at all.
  write_text(file, std::string(kPresentationReadLimit + 1, ' '));
  outcome = read_structured_presentation(bundle);
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(std::holds_alternative<PresentationInvalid>(*outcome));
  // The content is nothing but spaces, so a parser would complain about a missing value. A reason
  // that speaks of size shows that the length was checked first.
  EXPECT_NE(std::get<PresentationInvalid>(*outcome).reason.find("larger than the read limit of 16 MiB"), std::string::npos);

  // The same content with other whitespace has another hash.
  write_text(file, R"({"documentVersion":1,"presentationRevision":0})");
  outcome = read_structured_presentation(bundle);
  ASSERT_TRUE(outcome);
  const std::string first = std::get<PresentationValid>(*outcome).observed_hash;
  // One space after the comma is the whole difference. Both texts give equal documents, so
  // differing hashes show that the raw bytes are hashed and not the parsed content.
  write_text(file, R"({"documentVersion":1, "presentationRevision":0})");
  outcome = read_structured_presentation(bundle);
  const std::string second = std::get<PresentationValid>(*outcome).observed_hash;
  EXPECT_NE(first, second);
  // The prefix "blake3:" takes 7 characters and the 32-byte digest 64 hex digits, 71 in all.
  EXPECT_EQ(first.size(), 7u + 64u);
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test.
  EXPECT_EQ(first.rfind("blake3:", 0), 0u);
}

}  // namespace
}  // namespace quorex::folder_store::structured
