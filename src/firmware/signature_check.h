// Whose firmware a download file is: its detached minisign signature (NAME.minisig beside it)
// checked against the trusted keys, under the site's policy. The file itself is never changed:
// the instrument reads it as it is.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zx917 {

enum class SignaturePolicy { Prefer, Require };

inline constexpr const char* kSiteKeysFolder = "/etc/zx917/trusted-keys";
inline constexpr const char* kShippedKeysFolder = "/usr/share/zx917/trusted-keys";
inline constexpr const char* kPolicyFile = "/etc/zx917/policy.conf";

// Which keys are trusted and whether an unsigned file may go in: read once at start-up.
struct SignatureTrust {
    SignaturePolicy policy = SignaturePolicy::Prefer;
    std::vector<std::string> keyFolders;  // every *.pub in them is trusted
};

// The policy of a policy file ("signatures = prefer" or "signatures = require"): prefer when
// there is no file; require, with a note, when the file cannot be read or its value is not one
// of the two.
SignaturePolicy ReadSignaturePolicy(const std::string& path, std::string& note);

// The trust of this start: a keys folder named on the command line (else ZX917_TRUSTED_KEYS)
// replaces the site's and the shipped one; --require-signature (or ZX917_SIGNATURES=require)
// makes the policy require, else the policy file says. note: what the start-up should say.
SignatureTrust TrustAtStartUp(const std::string& keysFolderOption, bool requireOption, std::string& note);

struct SignatureCheck {
    enum class State { Unsigned, Valid };
    State state = State::Unsigned;
    std::string keyId;  // 16 hex digits, as minisign prints it
    std::string keyName;
    std::string trustedComment;

    const char* stateWord() const { return state == State::Valid ? "valid" : "unsigned"; }
    // "Signed by Quorvex release key (3A1F0C9E7B2D4455)" or "Not signed".
    std::string words() const;
    bool operator==(const SignatureCheck&) const = default;
};

// The signature of the file at path, checked over these bytes (the bytes that go on the line).
// Nothing, with the reason in why, when the file is refused: a signature that is there but does
// not hold (the file changed after signing, a key not trusted, a damaged or oversized
// signature), or no signature under the require policy.
std::optional<SignatureCheck> CheckSignature(const SignatureTrust& trust, const std::string& path,
                                             std::span<const uint8_t> bytes, std::string& why);

}  // namespace zx917
