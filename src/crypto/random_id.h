// Random identifiers: a version 4 UUID from libsodium's random bytes.
#pragma once

#include <string>

namespace zx917 {

// "8f14e45f-ceea-4672-a5a3-0b0c9e2f1d57": 122 random bits, lower-case hex.
std::string NewUuid();

}  // namespace zx917
