/*
 * Parses minisign keys and signatures in stages. framed limits the size, splits the text into
 * lines, drops trailing blank lines and requires the expected line count with an untrusted comment
 * first. base64 decodes one line to an exact byte count, and the readers then take fields at fixed
 * offsets. VerifyMinisign checks the key id, then the signature over the file or its BLAKE2b
 * digest, then the global signature over that signature and the trusted comment, and returns the
 * first failure as text.
 */
#include "crypto/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace zx917 {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodiumReady() {
    // The static local runs sodium_init once, on the first call, and every later call reuses its
    // result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The text's lines without their line ends; a text with a NUL byte has none.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    // A text with a NUL has no lines, so framed then reports the wrong line count.
    if (text.find('\0') != std::string_view::npos) return lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A CR before the LF is removed, so CRLF files read like LF ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Exactly `size` bytes from one line of base64, or nothing.
std::optional<std::vector<uint8_t>> base64(std::string_view line, std::size_t size) {
    // out has one spare byte; the length test, not the buffer size, decides that the line holds
    // exactly size bytes.
    std::vector<uint8_t> out(size + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    // end must reach the end of the line, so trailing characters fail. The null ignore argument
    // lets no characters be skipped.
    if (sodium_base642bin(out.data(), out.size(), line.data(), line.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != line.data() + line.size() || length != size) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::optional<std::vector<std::string_view>> framed(std::string_view text, std::size_t lines, const char* what,
                                                    std::string& why) {
    if (text.size() > kMinisignFileLimit) {
        why = "larger than " + std::to_string(kMinisignFileLimit) + " bytes: no minisign " + what;
        return std::nullopt;
    }
    auto ls = linesOf(text);
    while (!ls.empty() && ls.back().empty()) ls.pop_back();
    if (ls.size() != lines || !ls[0].starts_with(kUntrusted)) {
        why = std::string("not a minisign ") + what + " (" + std::to_string(lines) +
              " lines, the first an untrusted comment)";
        return std::nullopt;
    }
    return ls;
}

}  // namespace

std::optional<MinisignKey> ReadMinisignKey(std::string_view text, std::string& why) {
    const auto lines = framed(text, 2, "public key", why);
    if (!lines) return std::nullopt;
    // 42 bytes: 2 for the algorithm, 8 for the key id at offset 2, and 32 for the key at offset
    // 10.
    const auto raw = base64((*lines)[1], 42);
    if (!raw) {
        why = "not a minisign public key (its key line is not 42 bytes of base64)";
        return std::nullopt;
    }
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') {
        why = "a key of another algorithm than Ed25519";
        return std::nullopt;
    }
    MinisignKey k;
    std::memcpy(k.id.data(), raw->data() + 2, k.id.size());
    std::memcpy(k.key.data(), raw->data() + 10, k.key.size());
    k.comment = std::string((*lines)[0].substr(kUntrusted.size()));
    return k;
}

std::optional<MinisignSignature> ReadMinisignSignature(std::string_view text, std::string& why) {
    const auto lines = framed(text, 4, "signature", why);
    if (!lines) return std::nullopt;
    // 74 bytes: 2 for the algorithm, 8 for the key id at offset 2, and 64 for the signature at
    // offset 10.
    const auto raw = base64((*lines)[1], 74);
    const auto global = base64((*lines)[3], 64);
    if (!raw || !global || !(*lines)[2].starts_with(kTrusted)) {
        why = "a damaged minisign signature";
        return std::nullopt;
    }
    MinisignSignature s;
    if ((*raw)[0] != 'E' || ((*raw)[1] != 'D' && (*raw)[1] != 'd')) {
        why = "a signature of another algorithm than Ed25519";
        return std::nullopt;
    }
    // "ED" marks a signature over the file's BLAKE2b digest; "Ed" marks one over the file itself.
    s.prehashed = (*raw)[1] == 'D';
    std::memcpy(s.keyId.data(), raw->data() + 2, s.keyId.size());
    std::memcpy(s.signature.data(), raw->data() + 10, s.signature.size());
    std::memcpy(s.globalSignature.data(), global->data(), s.globalSignature.size());
    s.trustedComment = std::string((*lines)[2].substr(kTrusted.size()));
    return s;
}

std::string KeyIdText(const KeyId& id) {
    // minisign prints the id as a little-endian 64-bit number.
    std::string out;
    char digits[3];
    // The bytes are printed last to first, so an id of bytes 01 to 08 prints as 0807060504030201.
    for (auto b = id.rbegin(); b != id.rend(); ++b) {
        std::snprintf(digits, sizeof digits, "%02X", *b);
        out += digits;
    }
    return out;
}

std::string VerifyMinisign(const MinisignSignature& sig, const MinisignKey& key, std::span<const uint8_t> bytes) {
    if (!sodiumReady()) return "the signature cannot be checked (libsodium did not start)";
    // A key id mismatch is reported before any cryptographic check.
    if (sig.keyId != key.id) return "signed by key " + KeyIdText(sig.keyId) + ", not by " + KeyIdText(key.id);
    std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const uint8_t> message = bytes;
    if (sig.prehashed) {
        // This is an unkeyed BLAKE2b with the largest output, 64 bytes, and that digest is the
        // message checked.
        crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
        message = digest;
    }
    if (crypto_sign_verify_detached(sig.signature.data(), message.data(), message.size(), key.key.data()) != 0) {
        return "its signature does not hold: the file was changed after it was signed, or the signature is another file's";
    }
    // The global message is the 64-byte signature followed by the trusted comment, without its
    // "trusted comment: " prefix.
    std::vector<uint8_t> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trustedComment.begin(), sig.trustedComment.end());
    if (crypto_sign_verify_detached(sig.globalSignature.data(), global.data(), global.size(), key.key.data()) != 0) {
        return "the trusted comment of its signature was changed after signing";
    }
    return {};
}

}  // namespace zx917
