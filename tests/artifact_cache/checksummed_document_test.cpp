/*
 * Pins down the on-disk form of checksummed documents and what the reader accepts or refuses. The
 * encoder wraps a payload in an indented envelope whose checksum is the BLAKE3 hex of the compact
 * canonical payload, and the tests rebuild that sum from `kCanonical` on their own. One test
 * writes, replaces and reads back documents, a table feeds hand-written texts to the reader, and
 * the last puts other kinds of file in the document's place. They share the fixture's root and the
 * one path from `doc()`.
 */
#include "artifact_cache/checksummed_document.h"

#include <sys/stat.h>

#include "cache_fixture.h"
#include "core/blake3_hash.h"

namespace quorex::artifact_cache {
namespace {

using namespace testing;

constexpr std::string_view kId = "0f0e0d0c-0b0a-4908-8706-050403020100";
// Compact, with fields in this order; the tests hash these exact bytes, so a changed space or
// field order here changes the expected checksum.
const std::string kCanonical =
    R"({"formatVersion":1,"generationId":"0f0e0d0c-0b0a-4908-8706-050403020100","publishedAtUnixMs":42})";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again and the loop ends. `from` must not be empty, as an empty string is found at
  // each position.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ChecksummedDocument : public CacheTest {
 protected:
  // The base fixture leaves the root absent, and these tests write straight into it.
  void SetUp() override { fs::create_directories(root()); }
  fs::path doc() const { return root() / "current.json"; }
};

TEST_F(ChecksummedDocument, PointerFileIsTheIndentedEnvelopeOfTheCanonicalPayload) {
  const CurrentGenerationPointer pointer{1, id_of(kId), 42};
  ASSERT_EQ(*canonical_payload(pointer), kCanonical);
  // The sum covers the compact text, while the file below holds the same payload indented, so
  // hashing the file's payload bytes as they stand would not match.
  const std::string sum = blake3_hex(kCanonical);
  EXPECT_EQ(*encode_checksummed_document(pointer), "{\n"
                                                   "  \"payload\": {\n"
                                                   "    \"formatVersion\": 1,\n"
                                                   "    \"generationId\": \"0f0e0d0c-0b0a-4908-8706-050403020100\",\n"
                                                   "    \"publishedAtUnixMs\": 42\n"
                                                   "  },\n"
                                                   "  \"checksum\": \"" +
                                                       sum + "\"\n}");

  const auto manifest = *encode_checksummed_document(new_manifest(id_of(kId), 7));
  EXPECT_NE(manifest.find("  \"payload\": {\n    \"formatVersion\": 1,\n"), std::string::npos);
  EXPECT_NE(manifest.find("    \"createdAtUnixMs\": 7,\n    \"namespaces\": [\n      \"thumbnails\",\n"
                          "      \"metadata\",\n      \"media-proxies\",\n      \"provider-payloads\"\n    ]\n  },\n"),
            std::string::npos)
      << manifest;
}

TEST_F(ChecksummedDocument, WrittenOnceByExclusiveCreateAndReadBack) {
  const auto manifest = new_manifest(id_of(kId), 7);
  const auto bytes = *encode_checksummed_document(manifest);
  ASSERT_TRUE(write_new_checksummed_document(doc(), bytes));
  EXPECT_EQ(*read_checksummed_document<ArtifactGenerationManifest>(doc()), manifest);

  // Same bytes, same path: the second write still fails, since exclusive creation looks at whether
  // the name exists and not at its content.
  auto again = write_new_checksummed_document(doc(), bytes);
  EXPECT_EQ(error_text(again), "failed to create checksummed Artifact Cache document: File exists (os error 17)");

  const CurrentGenerationPointer pointer{1, id_of(kId), 9};
  // Replacement, by contrast, takes an existing file, even one that held another type of document.
  ASSERT_TRUE(replace_checksummed_document(doc(), *encode_checksummed_document(pointer)));
  EXPECT_EQ(*read_checksummed_document<CurrentGenerationPointer>(doc()), pointer);
  // Just `current.json` may remain in the root after the create, the refused create and the
  // replacement.
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(ChecksummedDocument, VerifiesTheKnownPayloadValuesAndNothingElse) {
  struct Case {
    std::string text;  // SUM: the checksum of the canonical payload; ID: the generation id
    std::string outcome;  // "ok", or the start of the error text after "invalid Artifact Cache: "
  };
  const std::string path = doc().string();
  // The texts marked ok vary spacing, field order, unknown fields, arrays for objects and the
  // spelling of the id, yet carry the sum of `kCanonical`. The reader therefore has to check the
  // decoded values in canonical form, not the bytes of the file. The refused texts cover a wrong
  // sum first and decoding failures after it; 4294967296 is one more than a u32 can hold.
  const Case cases[] = {
      {R"({"payload":{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42},"checksum":"SUM"})", "ok"},
      {"\n {\"checksum\" : \"SUM\",\t\"payload\":{ \"publishedAtUnixMs\":42, \"generationId\":\"ID\",\n"
       "\"formatVersion\":1}} \n",
       "ok"},
      {R"({"payload":{"formatVersion":1,"extra":[1,{}],"generationId":"ID","publishedAtUnixMs":42},"more":0,"checksum":"SUM"})",
       "ok"},
      {R"([{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42},"SUM"])", "ok"},
      {R"({"payload":[1,"ID",42],"checksum":"SUM"})", "ok"},
      {R"({"payload":{"formatVersion":1,"generationId":"0F0E0D0C-0B0A-4908-8706-050403020100","publishedAtUnixMs":42},"checksum":"SUM"})",
       "ok"},
      {R"({"payload":{"formatVersion":1,"generationId":"{0f0e0d0c-0b0a-4908-8706-050403020100}","publishedAtUnixMs":42},"checksum":"SUM"})",
       "ok"},
      {R"({"payload":{"formatVersion":1,"generationId":"urn:uuid:0f0e0d0c-0b0a-4908-8706-050403020100","publishedAtUnixMs":42},"checksum":"SUM"})",
       "ok"},
      {R"({"payload":{"formatVersion":1,"generationId":"0f0e0d0c0b0a49088706050403020100","publishedAtUnixMs":42},"checksum":"SUM"})",
       "ok"},
      // A changed value, or the checksum in upper case.
      {R"({"payload":{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":43},"checksum":"SUM"})",
       "checksum mismatch for " + path},
      {R"({"payload":{"formatVersion":1,"generationId":"0f0e0d0c-0b0a-4908-8706-050403020101","publishedAtUnixMs":42},"checksum":"SUM"})",
       "checksum mismatch for " + path},
      {R"({"payload":{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42},"checksum":"UPPERSUM"})",
       "checksum mismatch for " + path},
      {"", "failed to decode " + path + ": EOF while parsing a value at line 1 column 0"},
      {R"({"payload":{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42}})",
       "failed to decode " + path + ": missing field `checksum`"},
      {R"({"payload":{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42},"checksum":"SUM"} x)",
       "failed to decode " + path + ": trailing characters"},
      {R"({"payload":{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42},"checksum":"SUM","checksum":"SUM"})",
       "failed to decode " + path + ": duplicate field `checksum`"},
      {R"([{"formatVersion":1,"generationId":"ID","publishedAtUnixMs":42}])",
       "failed to decode " + path + ": invalid length 1, expected struct Checksummed with 2 elements"},
      {R"({"payload":"{}","checksum":"SUM"})",
       "failed to decode " + path + ": invalid type: string \"{}\", expected struct CurrentGenerationPointer"},
      {R"({"payload":{"formatVersion":1,"generationId":"0f0e0d0c-0b0a-4908-8706-05040302010","publishedAtUnixMs":42},"checksum":"SUM"})",
       "failed to decode " + path + ": UUID parsing failed: "},
      {R"({"payload":{"formatVersion":1,"generationId":"0f0e0d0c-0b0a-4908-8706-05040302010g","publishedAtUnixMs":42},"checksum":"SUM"})",
       "failed to decode " + path + ": UUID parsing failed: invalid character"},
      {R"({"payload":{"formatVersion":1,"generationId":5,"publishedAtUnixMs":42},"checksum":"SUM"})",
       "failed to decode " + path + ": invalid type: integer `5`, expected a formatted UUID string"},
      {R"({"payload":{"formatVersion":-1,"generationId":"ID","publishedAtUnixMs":42},"checksum":"SUM"})",
       "failed to decode " + path + ": invalid value: integer `-1`, expected u32"},
      {R"({"payload":{"formatVersion":1.0,"generationId":"ID","publishedAtUnixMs":42},"checksum":"SUM"})",
       "failed to decode " + path + ": invalid type: floating point `1.0`, expected u32"},
      {R"({"payload":{"formatVersion":4294967296,"generationId":"ID","publishedAtUnixMs":42},"checksum":"SUM"})",
       "failed to decode " + path + ": invalid value"},
  };
  const std::string sum = blake3_hex(kCanonical);
  std::string upper_sum = sum;
  // `std::toupper` is undefined for negative values other than EOF, hence the cast to unsigned
  // char first.
  for (char& c : upper_sum) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& c : cases) {
    // UPPERSUM goes first because it contains SUM; the other way round it would turn into UPPER
    // followed by the lower-case sum. ID is last, and neither sum can contain it, as hex digits
    // have no I.
    std::string text = replace_all(replace_all(replace_all(c.text, "UPPERSUM", upper_sum), "SUM", sum), "ID", kId);
    write_text(doc(), text);
    auto read = read_checksummed_document<CurrentGenerationPointer>(doc());
    if (c.outcome == "ok") {
      // gtest evaluates the streamed text just on failure, so `error()` is not asked of a
      // successful read.
      ASSERT_TRUE(read) << text << "\n" << read.error().text();
      EXPECT_EQ(*read, (CurrentGenerationPointer{1, id_of(kId), 42}));
      continue;
    }
    ASSERT_FALSE(read) << text;
    ASSERT_TRUE(read.error().is<ArtifactCacheError::Invalid>()) << read.error().text();
    // A prefix match lets a case stop early, as `UUID parsing failed: ` does, where the rest of
    // the message is not pinned.
    EXPECT_TRUE(read.error().text().starts_with("invalid Artifact Cache: " + c.outcome))
        << text << "\n" << read.error().text();
  }
}

TEST_F(ChecksummedDocument, OnlyARegularFileReachedWithoutALinkIsRead) {
  const auto valid = root() / "valid.json";
  write_document(valid, CurrentGenerationPointer{1, id_of(kId), 42});
  // Proves that the target is readable by its own path, so the refusal below is due to the link
  // alone.
  ASSERT_TRUE(read_checksummed_document<CurrentGenerationPointer>(valid));

  fs::create_symlink(valid, doc());
  EXPECT_EQ(error_text(read_checksummed_document<CurrentGenerationPointer>(doc())),
            "invalid Artifact Cache: checksummed document is not an owned regular file: " + doc().string());
  // Removes the link itself and not the file it points to.
  fs::remove(doc());
  fs::create_directory(doc());
  EXPECT_EQ(error_text(read_checksummed_document<CurrentGenerationPointer>(doc())),
            "invalid Artifact Cache: checksummed document is not an owned regular file: " + doc().string());
  fs::remove(doc());
  // A pipe would block the reader forever.
  ASSERT_EQ(::mkfifo(doc().c_str(), 0600), 0);
  EXPECT_EQ(error_text(read_checksummed_document<CurrentGenerationPointer>(doc())),
            "invalid Artifact Cache: checksummed document is not an owned regular file: " + doc().string());
  fs::remove(doc());

  auto missing = read_checksummed_document<CurrentGenerationPointer>(doc());
  ASSERT_FALSE(missing);
  // An absent file is an `Io` error, whereas a wrong kind of file is `Invalid`, so callers can
  // tell the two apart by type.
  EXPECT_TRUE(missing.error().is<ArtifactCacheError::Io>());
  EXPECT_EQ(missing.error().text(),
            "failed to inspect checksummed Artifact Cache document: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorex::artifact_cache
