#include "shell/plugins/updater.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "shell/plugins/local_http_server.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"
#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

using nlohmann::json;
using testing::LocalHttpServer;
using testing::PluginHarness;

std::string base64(std::string_view bytes) {
  // The length from libsodium includes a closing NUL, which sodium_bin2base64 writes too; the
  // resize below takes it off again.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A signing key as the key files carry it.
struct SigningKey {
  std::string id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];

  explicit SigningKey(std::string key_id = {}) {
    // sodium_init gives 0 the first time and 1 when it has already run, and both are fine. Only -1
    // is a failure. It must come before the key pair is made.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key, secret_key);
    // Without an argument each key gets the same default id but a new random pair, which one test
    // below relies on.
    if (!key_id.empty()) id = key_id;
  }

  std::string pubkey_setting() const {
    // The decoded line is 42 bytes: two letters, eight bytes of id and 32 bytes of key. It is
    // base64 inside a commented text, and that whole text is base64 once more.
    const std::string line = "Ed" + id + std::string(reinterpret_cast<const char*>(public_key), sizeof public_key);
    return base64("untrusted comment: test public key\n" + base64(line) + "\n");
  }

  std::string sign(std::string_view package) const {
    unsigned char signature[crypto_sign_BYTES];
    // The length output may be null because a detached signature has a fixed size.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                         secret_key);
    // Built like the key line but with 64 bytes of signature, 74 in all. The id has to match the
    // one in the key line for the signature itself to be looked at.
    const std::string line = "Ed" + id + std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    return base64("untrusted comment: signature\n" + base64(line) + "\ntrusted comment: timestamp:1\nZm9v\n");
  }
};

// Spares the tests the cast from text to the byte span that the real function takes.
Status verify(std::string_view package, const std::string& signature, const std::string& pubkey) {
  return verify_update_signature({reinterpret_cast<const std::uint8_t*>(package.data()), package.size()}, signature,
                                 pubkey);
}

TEST(UpdateSignature, AcceptsOnlyTheTrustedKeysSignatureOfTheseBytes) {
  const SigningKey key;
  const std::string package = "quorex package bytes";
  const std::string signature = key.sign(package);
  EXPECT_TRUE(verify(package, signature, key.pubkey_setting()));

  const std::string prefix = "Failed to verify the update signature: ";
  // Only the last letter differs, so a single changed byte is enough to refuse the package.
  EXPECT_EQ(verify("quorex package bytez", signature, key.pubkey_setting()).error(),
            prefix + "the signature does not match the package");
  // Equal ids get past the id comparison, so this refusal comes from the signature itself and not
  // from the label on it.
  const SigningKey same_id;  // another key under the same id
  EXPECT_EQ(verify(package, same_id.sign(package), key.pubkey_setting()).error(),
            prefix + "the signature does not match the package");
  // The message prints ids as hex from the last byte to the first: f0 60 a1 17 24 50 c2 58 reads
  // 58C2502417A160F0, and the default id 01 to 08 reads 0807060504030201.
  const SigningKey other(std::string("\xf0\x60\xa1\x17\x24\x50\xc2\x58", 8));
  EXPECT_EQ(verify(package, other.sign(package), key.pubkey_setting()).error(),
            prefix + "the package was signed with key 58C2502417A160F0, not with the trusted key 0807060504030201");
  EXPECT_EQ(verify(package, "%%%", key.pubkey_setting()).error(), prefix + "the signature is not valid base64");
  EXPECT_EQ(verify(package, base64("one line only"), key.pubkey_setting()).error(),
            prefix + "the signature has no second line");
  // The line decodes properly and starts with the right letters but has only 8 bytes instead of
  // 42, so the length gives it away.
  EXPECT_EQ(verify(package, signature, base64("comment\n" + base64("Ed short") + "\n")).error(),
            prefix + "the public key is not an Ed25519 key");
}

TEST(UpdateVersions, CompareInSemanticVersionOrder) {
  // Each entry must rank below the next. A number ranks below a word (alpha.1, alpha.beta),
  // numbers compare by value (beta.2, beta.11), a pre-release comes before its release, and a
  // leading v is ignored.
  const char* ascending[] = {"0.1.9",         "0.1.12-alpha",   "0.1.12-alpha.1", "0.1.12-alpha.beta",
                             "0.1.12-beta.2", "0.1.12-beta.11", "0.1.12-rc.1",    "v0.1.12",
                             "0.2.0",         "1.0.0"};
  // The bound i + 1 keeps the second index inside the array, since each round reads a pair of
  // neighbours.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = parse_version(ascending[i]), higher = parse_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i];
    EXPECT_LT(compare_versions(*lower, *higher), 0) << ascending[i] << " < " << ascending[i + 1];
    // The reversed comparison catches a function that gives the same sign whichever way round it
    // is asked.
    EXPECT_GT(compare_versions(*higher, *lower), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Text after the plus sign does not count in the ordering.
  EXPECT_EQ(compare_versions(*parse_version("1.2.3+build.7"), *parse_version("1.2.3")), 0);
  // Refused are a wrong number of parts, a leading zero, a letter in a number, and an empty
  // pre-release part either at the end or between dots.
  for (const char* bad : {"1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", ""}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
}

class UpdaterCheck : public ::testing::Test {
 protected:
  UpdaterCheck() {
    // The placeholders stay in the configured text; the plug-in fills them in when it sends the
    // request.
    harness_.context().updater.endpoints = {server_.url() + "/{{target}}/{{arch}}?current_version={{current_version}}"};
    harness_.context().updater.pubkey = key_.pubkey_setting();
  }

  LocalHttpServer::Answer serve(const LocalHttpServer::Request& request) {
    // The package path is served whatever answer_ holds, so one test can set the offer and still
    // download. Any other path gets answer_.
    if (request.target() == "/package.tar.gz") return {200, package_};
    return answer_;
  }

  std::string package_ = "the new version";
  SigningKey key_;
  // By default the server says that there is no update.
  LocalHttpServer::Answer answer_{204, ""};
  // The handler runs on the server's side and uses the members above. They are declared first so
  // that they outlive the server.
  LocalHttpServer server_{[this](const LocalHttpServer::Request& request) { return serve(request); }};
  PluginHarness harness_{make_updater_plugin()};
};

TEST_F(UpdaterCheck, NoContentMeansNoUpdateAndTheRequestNamesThisBuild) {
  EXPECT_EQ(harness_.call("check", {{"headers", {{"X-Channel", "beta"}}}}), "null");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The version is the one the harness puts in its app identity, and the other two parts come from
  // the build.
  EXPECT_EQ(requests[0].target(), "/linux/" + build_arch() + "?current_version=0.1.12");
  EXPECT_EQ(requests[0]["X-Channel"], "beta");
}

TEST_F(UpdaterCheck, NewerVersionIsAvailableAndOthersAreNot) {
  // The signature is not a real one. A check only reports the offer; verification waits until the
  // package is downloaded.
  const json newer{{"version", "v0.2.0"},
                   {"notes", "Faster previews"},
                   {"pub_date", "2025-01-02T03:04:05Z"},
                   {"url", server_.url() + "/package.tar.gz"},
                   {"signature", "c2ln"}};
  answer_ = {200, newer.dump()};
  const json found = harness_.value("check");
  EXPECT_EQ(found["available"], true);
  EXPECT_EQ(found["currentVersion"], "0.1.12");
  // The leading v is gone here, while rawJson below still has the version as the server sent it.
  EXPECT_EQ(found["version"], "0.2.0");
  EXPECT_EQ(found["date"], "2025-01-02T03:04:05Z");
  EXPECT_EQ(found["body"], "Faster previews");
  EXPECT_EQ(found["rawJson"], newer);

  // The same version, an older one, and a pre-release of the running version, which ranks below
  // it. None of them is an update to 0.1.12.
  for (const char* version : {"0.1.12", "0.1.11", "0.1.12-rc.9"}) {
    answer_ = {200, json{{"version", version}, {"url", "u"}, {"signature", "s"}}.dump()};
    EXPECT_EQ(harness_.call("check"), "null") << version;
  }
  // A pre-release of a later version does count as newer. This offer has no pub_date, and the date
  // is then null instead of an error.
  answer_ = {200, json{{"version", "0.1.13-rc.1"}, {"url", "u"}, {"signature", "s"}}.dump()};
  EXPECT_EQ(harness_.value("check")["date"], nullptr);
}

TEST_F(UpdaterCheck, PlatformTableSuppliesThePackage) {
  const std::string key = "linux-" + build_arch();
  // The url and signature stand only in the entry for this platform, so a version found here
  // proves that the table was used.
  answer_ = {200, json{{"version", "1.0.0"}, {"platforms", {{key, {{"url", "u"}, {"signature", "s"}}}}}}.dump()};
  EXPECT_EQ(harness_.value("check")["version"], "1.0.0");
  answer_ = {
      200, json{{"version", "1.0.0"}, {"platforms", {{"darwin-aarch64", {{"url", "u"}, {"signature", "s"}}}}}}.dump()};
  // A newer version without a package for this platform is an error, not "no update".
  EXPECT_TRUE(harness_.call("check").ends_with(": the answer has no package for " + key));
}

TEST_F(UpdaterCheck, FailuresAreErrorsAndTheNextEndpointIsTried) {
  answer_ = {500, "oops"};
  EXPECT_EQ(harness_.call("check"), "error: Update check failed: HTTP 500");
  answer_ = {200, "not json"};
  EXPECT_TRUE(harness_.call("check").ends_with(": the answer is not a JSON object"));

  LocalHttpServer fallback([](const LocalHttpServer::Request&) { return LocalHttpServer::Answer{204, ""}; });
  answer_ = {503, ""};
  // The first endpoint fails with 503 and the second says 204, so the check ends as "no update"
  // and the first failure is not reported.
  harness_.context().updater.endpoints.push_back(fallback.url() + "/{{target}}");
  EXPECT_EQ(harness_.call("check"), "null");
  EXPECT_EQ(fallback.requests().at(0).target(), "/linux");
}

TEST_F(UpdaterCheck, NoAnswerFromAnyEndpointIsToldAsUnreachableNotAsAFailedCall) {
  // Sleeps longer than the 200 ms timeout given below, so the client must give up before this
  // answer is sent.
  LocalHttpServer slow([](const LocalHttpServer::Request&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return LocalHttpServer::Answer{204, ""};
  });
  // Filled in the block below with the address of a server that is gone when the block ends.
  // Nothing listens on that port any more, so connections are refused.
  std::string closed;
  {
    LocalHttpServer gone([](const LocalHttpServer::Request&) { return LocalHttpServer::Answer{204, ""}; });
    closed = gone.url() + "/";
  }
  // A refused connection and a slow server that the timeout ends.
  for (const std::string& url : {closed, slow.url() + "/"}) {
    harness_.context().updater.endpoints = {url};
    const auto start = std::chrono::steady_clock::now();
    const json answer = harness_.value("check", {{"timeout", 200}});
    // The slow server needs 1000 ms, so an end before 800 ms shows that the timeout cut the wait
    // short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800)) << url;
    // Read as a value and not as an error: the page gets an ordinary answer, with the reason in a
    // separate field.
    EXPECT_EQ(answer["available"], false) << url;
    EXPECT_TRUE(answer["unreachable"].get<std::string>().starts_with("Update check failed: " + url + ": ")) << answer;
  }
  // One endpoint that answers with a failure makes it an error again.
  answer_ = {500, "oops"};
  // The unreachable endpoint comes first, so the error must come from the second one, which did
  // answer.
  harness_.context().updater.endpoints = {closed, server_.url() + "/"};
  EXPECT_EQ(harness_.call("check"), "error: Update check failed: HTTP 500");
}

TEST_F(UpdaterCheck, AHostThatDoesNotResolveIsToldAsUnreachable) {
  // The .invalid top-level domain is reserved and does not resolve, so the test depends on no real
  // host. The expected text has linux in place of the placeholder, which shows that the message
  // names the address actually tried.
  const std::string url = "http://quorex-no-such-host.invalid/{{target}}";
  harness_.context().updater.endpoints = {url};
  const json answer = harness_.value("check", {{"timeout", 5000}});
  EXPECT_EQ(answer["available"], false) << answer;
  EXPECT_TRUE(answer["unreachable"].get<std::string>().starts_with("Update check failed: http://quorex-no-such-host.invalid/linux: "))
      << answer;
}

class UpdaterInstall : public UpdaterCheck {
 protected:
  UpdaterInstall() {
    // The temporary stream closes here, so the file exists before its permissions are set.
    std::ofstream(program_, std::ios::binary) << "the old version";
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
    harness_.context().updater.program = program_.string();
    // 600 KiB are 614400 bytes. The package must be set before the next line signs it, as the
    // signature covers exactly these bytes.
    package_ = std::string(600 * 1024, 'n');  // several progress steps
    offer(key_.sign(package_));
  }
  // Publishes version 0.3.0 with the given signature and runs a check, so that rid_ stands for
  // this offer. Call it again whenever the package or signature changes.
  void offer(const std::string& signature) {
    answer_ = {200, json{{"version", "0.3.0"}, {"url", server_.url() + "/package.tar.gz"}, {"signature", signature}}.dump()};
    rid_ = harness_.value("check")["rid"];
  }
  std::string program_text() {
    std::ifstream in(program_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The steps told on the page's event, in order: "Started:<length>", "Progress:<bytes>", "Finished".
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    // Taking the events empties the recorder, so a second call would return only newer steps.
    for (const auto& e : harness_.events().taken()) {
      // The harness calls from the window "main" by default, and progress goes to the calling
      // window alone.
      EXPECT_EQ(e.target, "main");
      EXPECT_EQ(e.event, "update-download:1");
      const json step = json::parse(e.payload);
      const std::string name = step["event"];
      if (name == "Started") out.push_back(name + ":" + step["data"]["contentLength"].dump());
      else if (name == "Progress") out.push_back(name + ":" + step["data"]["chunkLength"].dump());
      else out.push_back(name);
    }
    return out;
  }

  testing::TempDir dir_;
  std::filesystem::path program_ = dir_.path() / "quorex";
  json rid_;
};

TEST_F(UpdaterInstall, DownloadTellsItsStepsVerifiesAndReplacesTheProgramFileWhole) {
  EXPECT_EQ(harness_.call("download_and_install", {{"rid", rid_}, {"progressEvent", "update-download:1"}}), "null");
  EXPECT_EQ(program_text(), package_);
  // The new program must stay executable, so the mode of the old file has to survive the exchange.
  EXPECT_EQ(std::filesystem::status(program_).permissions() & std::filesystem::perms::all, std::filesystem::perms(0755));
  // Started with the length, then pieces of at least 256 KiB (the last one the rest) adding up to it.
  const auto told = steps();
  // Started, at least two pieces and Finished. The 600 KiB cannot come as more than three pieces
  // if all but the last have 256 KiB or more.
  ASSERT_GE(told.size(), 4u);
  EXPECT_EQ(told.front(), "Started:614400");
  EXPECT_EQ(told.back(), "Finished");
  std::uint64_t sum = 0;
  for (std::size_t i = 1; i + 1 < told.size(); ++i) {
    ASSERT_TRUE(told[i].starts_with("Progress:")) << told[i];
    // Skips the nine characters of "Progress:" to reach the number.
    const std::uint64_t piece = std::stoull(told[i].substr(9));
    // The last piece sits at size - 2, just before Finished, so this condition leaves it out of
    // the minimum.
    if (i + 2 < told.size()) EXPECT_GE(piece, 256u * 1024) << i;
    sum += piece;
  }
  EXPECT_EQ(sum, package_.size());
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(UpdaterInstall, DownloadThenInstallAndRefusals) {
  // The check alone gives an id but no package, so install has nothing to work with yet.
  EXPECT_EQ(harness_.call("install", {{"rid", rid_}}), "error: No downloaded update to install; download it first");
  EXPECT_EQ(harness_.call("download", {{"rid", rid_}}), "null");
  EXPECT_EQ(program_text(), "the old version") << "a download alone installs nothing";
  EXPECT_EQ(harness_.call("install", {{"rid", rid_}}), "null");
  EXPECT_EQ(program_text(), package_);

  // A package that does not match its signature, or is not there, leaves the program as it is.
  std::ofstream(program_, std::ios::binary) << "the old version";
  // Signed before the package is swapped, so the offer below carries a real signature of other
  // bytes.
  const std::string signature = key_.sign(package_);
  package_ = "tampered on the way";
  offer(signature);
  EXPECT_EQ(harness_.call("download_and_install", {{"rid", rid_}}),
            "error: Failed to verify the update signature: the signature does not match the package");
  // The server gives answer_ for /missing too. It must hold the offer while the check runs and is
  // changed to 404 only afterwards, for the download.
  answer_ = {200, json{{"version", "0.3.0"}, {"url", server_.url() + "/missing"}, {"signature", signature}}.dump()};
  rid_ = harness_.value("check")["rid"];
  answer_ = {404, ""};
  EXPECT_EQ(harness_.call("download_and_install", {{"rid", rid_}}), "error: Failed to download the update: HTTP 404");
  EXPECT_EQ(program_text(), "the old version");
  // The download address still gives 404, so this message shows that the event name is checked
  // before anything is fetched.
  EXPECT_EQ(harness_.call("download", {{"rid", rid_}, {"progressEvent", "bad name!"}}),
            "error: invalid value for key progressEvent");

  // A program folder the user may not write to: the install says so and changes nothing.
  package_ = "the new version";
  // The package has changed, so it needs a new signature; otherwise the call would stop at
  // verification and not reach the install step.
  offer(key_.sign(package_));
  harness_.context().updater.program = (dir_.path() / "missing-parent-file" / "quorex").string();
  // An ordinary file stands where the program's folder should be. Writing below it fails for every
  // user, even one whom permission bits would not stop.
  std::ofstream(dir_.path() / "missing-parent-file") << "a file, not a folder";
  EXPECT_TRUE(harness_.call("download_and_install", {{"rid", rid_}}).starts_with("error: Failed to install the update: "));
}

}  // namespace
}  // namespace quorex::shell
