// minisign's public keys and detached signatures, read from their text and checked with
// libsodium. A key is "Ed", an 8-byte key id and an Ed25519 public key; a signature is "ED"
// (the file's BLAKE2b-512 signed) or the legacy "Ed" (the file itself signed), the key id, the
// signature, a trusted comment and a global signature over the signature and that comment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zx917 {

using KeyId = std::array<uint8_t, 8>;

struct MinisignKey {
    KeyId id{};
    std::array<uint8_t, 32> key{};
    std::string comment;  // the text of its untrusted comment line
};

struct MinisignSignature {
    bool prehashed = true;
    KeyId keyId{};
    std::array<uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<uint8_t, 64> globalSignature{};
};

// The largest key or signature file read; minisign's own are a few hundred bytes.
inline constexpr std::size_t kMinisignFileLimit = 8192;

// The key or signature a file's text holds; nothing, with why in `why`, when it holds none.
std::optional<MinisignKey> ReadMinisignKey(std::string_view text, std::string& why);
std::optional<MinisignSignature> ReadMinisignSignature(std::string_view text, std::string& why);

// A key id as minisign prints it: 16 upper-case hex digits.
std::string KeyIdText(const KeyId& id);

// Empty when the signature is the key's and holds over the bytes and its trusted comment;
// else why not.
std::string VerifyMinisign(const MinisignSignature& sig, const MinisignKey& key, std::span<const uint8_t> bytes);

}  // namespace zx917
