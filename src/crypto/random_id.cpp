/*
 * Builds a version 4 UUID from 16 libsodium random bytes, setting the version and variant bits and
 * formatting them as 8-4-4-4-12 lower-case hex; it throws when libsodium cannot start.
 */
#include "crypto/random_id.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace zx917 {

std::string NewUuid() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    std::array<uint8_t, 16> b{};
    randombytes_buf(b.data(), b.size());
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // The buffer holds 36 characters plus the NUL.
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

}  // namespace zx917
