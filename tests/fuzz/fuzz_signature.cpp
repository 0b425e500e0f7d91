// Fuzz target: the minisign key and signature readers over arbitrary text, and the check of
// what they accept. The input is a key file followed by a signature file: the key is its first
// two lines, the signature the rest, checked over the whole input.
#include <string_view>

#include "crypto/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::size_t first = text.find('\n');
    const std::size_t split = first == std::string_view::npos ? size : std::min(size, text.find('\n', first + 1) + 1);
    const auto key = zx917::ReadMinisignKey(text.substr(0, split), why);
    const auto sig = zx917::ReadMinisignSignature(text.substr(split), why);
    // Whatever is refused says why; whatever is read came from the text.
    if ((!key || !sig) && why.empty()) __builtin_trap();
    if (key && key->comment.size() > split) __builtin_trap();
    if (key && sig) zx917::VerifyMinisign(*sig, *key, {data, size});
    zx917::ReadMinisignKey(text, why);
    zx917::ReadMinisignSignature(text, why);
    return 0;
}
