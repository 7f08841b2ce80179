/*
 * Checks a detached Ed25519 signature over a package's bytes with libsodium. Key and signature
 * pass through the same two layers of base64, are matched by key id and then go to the
 * cryptographic check. The exported function only puts a common prefix before whatever error comes
 * out.
 */
#include <sodium.h>

#include "shell/plugins/updater.h"

namespace quorex::shell {

namespace {

constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kKeyLineSize = 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr std::size_t kSignatureLineSize = 2 + kKeyIdSize + crypto_sign_BYTES;     // 74

Result<std::string> base64_decode(std::string_view text, const char* what) {
  // Decoded base64 is never longer than its text, so this buffer is large enough; the real size is
  // set after decoding.
  std::string out(text.size(), '\0');
  std::size_t size = 0;
  // Spaces, tabs and line breaks are skipped. As no end pointer is passed, text left over after
  // the base64 counts as a failure.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                        &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail(std::string(what) + " is not valid base64");
  }
  out.resize(size);
  return out;
}

// The bytes that the second line of a base64-wrapped key or signature file holds.
Result<std::string> second_line_bytes(std::string_view wrapped, std::size_t size, const char* what) {
  const std::string file = QX_TRY(base64_decode(wrapped, what));
  // The outer decoding gave a text file; its first line is passed over, and the second is cut at
  // its own line break before it is decoded in turn.
  const auto first_end = file.find('\n');
  if (first_end == std::string::npos) return fail(std::string(what) + " has no second line");
  std::string_view line(file);
  line.remove_prefix(first_end + 1);
  line = line.substr(0, line.find('\n'));
  const std::string bytes = QX_TRY(base64_decode(line, what));
  // Keys and signatures both begin with "Ed", so the length, 42 or 74 bytes, is what tells a
  // swapped pair apart.
  if (bytes.size() != size || bytes.compare(0, 2, "Ed") != 0) {
    return fail(std::string(what) + " is not an Ed25519 " + (size == kKeyLineSize ? "key" : "signature"));
  }
  return bytes;
}

// Key ids are shown as their file-format tools show them: a little-endian number in hex.
std::string key_id_text(std::string_view id) {
  // Walks the id from its last byte: bytes 01 02 03 04 05 06 07 08 are shown as 0807060504030201.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    // Without the cast, a byte of 0x80 or more could be negative where `char` is signed and index
    // outside `kHex`.
    const auto byte = static_cast<unsigned char>(*it);
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

Status verify(std::span<const std::uint8_t> bytes, std::string_view signature_b64, std::string_view pubkey_b64) {
  // Repeated calls are fine: libsodium returns 1 when it is already set up, and only a negative
  // result is a failure.
  if (sodium_init() < 0) return fail("the cryptography library could not start");
  const std::string key = QX_TRY(second_line_bytes(pubkey_b64, kKeyLineSize, "the public key"));
  const std::string signature = QX_TRY(second_line_bytes(signature_b64, kSignatureLineSize, "the signature"));
  const std::string_view key_id = std::string_view(key).substr(2, kKeyIdSize);
  const std::string_view signature_key_id = std::string_view(signature).substr(2, kKeyIdSize);
  // Tells a package signed with another key from a damaged one; the ids alone prove nothing, and
  // the check below decides.
  if (key_id != signature_key_id) {
    return fail("the package was signed with key " + key_id_text(signature_key_id) + ", not with the trusted key " +
                key_id_text(key_id));
  }
  const auto* public_key = reinterpret_cast<const unsigned char*>(key.data() + 2 + kKeyIdSize);
  const auto* raw_signature = reinterpret_cast<const unsigned char*>(signature.data() + 2 + kKeyIdSize);
  if (crypto_sign_verify_detached(raw_signature, bytes.data(), bytes.size(), public_key) != 0) {
    return fail("the signature does not match the package");
  }
  return {};
}

}  // namespace

Status verify_update_signature(std::span<const std::uint8_t> bytes, std::string_view signature_b64,
                               std::string_view pubkey_b64) {
  auto verified = verify(bytes, signature_b64, pubkey_b64);
  if (!verified) return fail("Failed to verify the update signature: " + verified.error());
  return {};
}

}  // namespace quorex::shell
