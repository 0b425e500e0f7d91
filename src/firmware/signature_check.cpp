/*
 * Checks a download file's detached minisign signature against trusted public keys, and works out
 * at start-up which key folders and which policy apply. TrustAtStartUp takes the folders from the
 * option, the environment or the two defaults, and takes the policy from the option, the
 * environment or the policy file. CheckSignature then reads NAME.minisig, finds the matching key
 * by its id through trustedKey and verifies the bytes. Each refusal returns nothing and leaves its
 * reason in why; a missing signature passes only under the prefer policy.
 */
#include "firmware/signature_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "crypto/minisign.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

namespace fs = std::filesystem;

// A small file's text, at most limit + 1 bytes of it; nothing when it cannot be read.
std::optional<std::string> readSmall(const fs::path& path, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        why = path.string() + " is a folder";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = path.string() + " cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // Reads one byte past the limit, so a file longer than the limit comes back longer than the
    // limit instead of being cut to exactly that size. A shorter file is cut to what was read.
    std::string text(kMinisignFileLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

struct Trusted {
    MinisignKey key;
    std::string name;
};

// The trusted key with this id; else nothing, and in why what was looked through.
std::optional<Trusted> trustedKey(const SignatureTrust& trust, const KeyId& id, std::string& why) {
    std::vector<std::string> problems;
    // Folders are searched in order and the first key with a matching id wins, so a site key
    // shadows a shipped key with the same id. Inside a folder the .pub files are sorted by path,
    // so the choice does not depend on the order in which they are listed.
    for (const std::string& folder : trust.keyFolders) {
        std::error_code ec;
        if (!fs::exists(folder, ec)) {
            problems.push_back("there is no folder " + folder);
            continue;
        }
        std::vector<fs::path> files;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".pub") files.push_back(it->path());
        }
        // An error while listing a folder drops the whole folder, including the files already
        // found in it.
        if (ec) {
            problems.push_back("the folder " + folder + " cannot be read (" + ec.message() + ")");
            continue;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string bad;
            const auto text = readSmall(file, bad);
            const auto key = text ? ReadMinisignKey(*text, bad) : std::nullopt;
            // An unreadable or malformed key file does not stop the search; it is reported only
            // when no key matches.
            if (!key) {
                problems.push_back(file.string() + ": " + bad);
            } else if (key->id == id) {
                // minisign writes "minisign public key ID" there; a site may name the key instead.
                const bool named = !key->comment.starts_with("minisign public key");
                return Trusted{*key, named ? key->comment : file.stem().string()};
            }
        }
    }
    // why is written only on failure. It lists every problem met, so a key file that should have
    // matched but failed to parse shows up here.
    why = "it is signed by key " + KeyIdText(id) + ", which is not a trusted key";
    if (trust.keyFolders.empty()) why += " (no folder of trusted keys)";
    for (const std::string& p : problems) why += "; " + p;
    return std::nullopt;
}

}  // namespace

SignaturePolicy ReadSignaturePolicy(const std::string& path, std::string& note) {
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    // Only a missing file means prefer. A path that exists but is not a regular file, or cannot be
    // opened, forces require.
    if (type == fs::file_type::not_found) return SignaturePolicy::Prefer;
    std::ifstream in(path);
    if (type != fs::file_type::regular || !in) {
        note = path + " cannot be read: only signed firmware is taken";
        return SignaturePolicy::Require;
    }
    SignaturePolicy policy = SignaturePolicy::Prefer;
    for (std::string line; std::getline(in, line);) {
        // Text from a # on is ignored, and only lines of the form signatures = value count. Once
        // any line says require the policy stays require, because a later prefer does not reset
        // it. An unknown value stops reading at once with require.
        line = Trimmed(line.substr(0, line.find('#')));
        const std::size_t eq = line.find('=');
        if (line.empty() || eq == std::string::npos || Trimmed(line.substr(0, eq)) != "signatures") continue;
        const std::string value = Trimmed(line.substr(eq + 1));
        if (value == "require") {
            policy = SignaturePolicy::Require;
        } else if (value != "prefer") {
            note = path + ": \"" + value + "\" is neither prefer nor require: only signed firmware is taken";
            return SignaturePolicy::Require;
        }
    }
    return policy;
}

SignatureTrust TrustAtStartUp(const std::string& keysFolderOption, bool requireOption, std::string& note) {
    SignatureTrust trust;
    const char* keys = std::getenv("ZX917_TRUSTED_KEYS");
    // The command-line folder replaces everything, then a non-empty ZX917_TRUSTED_KEYS; only when
    // neither is given are the site folder and then the shipped folder searched.
    if (!keysFolderOption.empty()) {
        trust.keyFolders = {keysFolderOption};
    } else if (keys != nullptr && *keys != '\0') {
        trust.keyFolders = {keys};
    } else {
        trust.keyFolders = {kSiteKeysFolder, kShippedKeysFolder};
    }
    const char* signatures = std::getenv("ZX917_SIGNATURES");
    // Only the exact value require in the environment forces it. Anything else falls through to
    // the policy file, which is the only place that sets note.
    const bool require = requireOption || (signatures != nullptr && std::string(signatures) == "require");
    trust.policy = require ? SignaturePolicy::Require : ReadSignaturePolicy(kPolicyFile, note);
    return trust;
}

std::string SignatureCheck::words() const {
    if (state == State::Unsigned) return "Not signed";
    return "Signed by " + keyName + " (" + keyId + ")";
}

std::optional<SignatureCheck> CheckSignature(const SignatureTrust& trust, const std::string& path,
                                             std::span<const uint8_t> bytes, std::string& why) {
    const fs::path sigPath = path + ".minisig";
    std::error_code ec;
    // Uses symlink_status, so a dangling link counts as present and is refused when it cannot be
    // read, rather than being treated as unsigned.
    if (fs::symlink_status(sigPath, ec).type() == fs::file_type::not_found) {
        if (trust.policy == SignaturePolicy::Prefer) return SignatureCheck{};
        why = "not signed: this station takes only signed firmware";
        return std::nullopt;
    }
    std::string bad;
    const auto text = readSmall(sigPath, bad);
    const auto sig = text ? ReadMinisignSignature(*text, bad) : std::nullopt;
    if (!sig) {
        why = "its signature " + sigPath.filename().string() + " is refused: " + bad;
        return std::nullopt;
    }
    // trustedKey fills why itself when no trusted key has the signature's id.
    const auto key = trustedKey(trust, sig->keyId, why);
    if (!key) return std::nullopt;
    // An empty result means the bytes match the signature; any text is the reason for refusing
    // them.
    if (const std::string wrong = VerifyMinisign(*sig, key->key, bytes); !wrong.empty()) {
        why = wrong + " (key " + KeyIdText(key->key.id) + ", " + key->name + ")";
        return std::nullopt;
    }
    return SignatureCheck{SignatureCheck::State::Valid, KeyIdText(key->key.id), key->name, sig->trustedComment};
}

}  // namespace zx917
