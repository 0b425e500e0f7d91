/*
 * Computes SHA-256 with libsodium and writes the digest as lower-case hex. Bytes in memory are
 * hashed in one call. A file is streamed through an incremental hash state in 64 KiB blocks, and
 * its digest is returned only when the file was read to its end.
 */
#include "crypto/digests.h"

#include <sodium.h>

#include <array>
#include <fstream>

namespace zx917 {

namespace {

std::string hex(std::span<const uint8_t> digest) {
    // sodium_bin2hex writes a terminating NUL, so the buffer leaves room for it and pop_back
    // removes it: 32 digest bytes give 65 characters, then 64.
    std::string out(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), digest.data(), digest.size());
    out.pop_back();
    return out;
}

}  // namespace

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return hex(digest);
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::array<char, 65536> buffer{};
    while (in) {
        // The last read is short and ends the loop, but its gcount bytes are still hashed first.
        in.read(buffer.data(), buffer.size());
        crypto_hash_sha256_update(&state, reinterpret_cast<const uint8_t*>(buffer.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    // eof is set only when the reads reached the end of the file.
    if (!in.eof()) return std::nullopt;  // a read error, or a folder
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return hex(digest);
}

}  // namespace zx917
