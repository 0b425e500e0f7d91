// Signatures made by the real minisign tool, checked by ours: both of its forms, every way a
// signature can fail to hold, the keys folders and the policy, and the check again before the
// first record is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "support/firmware_rig.h"

namespace zx917 {
namespace {

using Shown = test::FakeDialogs::Shown;

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string got(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A maker's key pair made by minisign, the public key alone in a keys folder; named by its
// comment unless that is empty (then minisign's own comment stays).
struct Maker {
    explicit Maker(const std::string& name = "Quorvex release key") {
        std::filesystem::create_directory(keys());
        EXPECT_EQ(run("minisign -G -W -p " + keys() + "/maker.pub -s " + dir.path() + "/maker.key"), 0) << "minisign -G";
        const std::string pub = got(keys() + "/maker.pub");
        id = pub.substr(pub.find('\n') - 16, 16);  // minisign leaves out leading zeros
        std::replace(id.begin(), id.end(), ' ', '0');
        if (!name.empty()) put(keys() + "/maker.pub", "untrusted comment: " + name + pub.substr(pub.find('\n')));
    }
    static int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
    void sign(const std::string& file, const std::string& options = "") const {
        EXPECT_EQ(run("minisign -S " + options + " -s " + dir.path() + "/maker.key -m " + file), 0) << "minisign -S";
    }
    std::string keys() const { return dir.path() + "/keys"; }

    gen::TempDir dir;
    std::string id;  // as minisign prints it
};

TEST(Signature_Check, EveryWayASignatureHoldsOrNot) {
    const Maker maker, other, unnamed("");
    gen::TempDir d;
    const gen::Bytes content = test::DownloadFile("A.02.00");
    // change: what happens to the file, its signature and the keys after the file is written;
    // reason: empty for a file taken.
    struct Case { const char* name; std::function<void(const std::string& file, SignatureTrust&)> change; std::string state, reason; };
    const auto sigOf = [](const std::string& file) { return file + ".minisig"; };
    const auto edited = [&](const std::string& f, const std::function<void(std::string&)>& edit) {
        std::string s = (maker.sign(f), got(sigOf(f)));
        edit(s), put(sigOf(f), s);
    };
    const Case cases[] = {
        {"prehashed", [&](auto& f, auto&) { maker.sign(f); }, "Signed by Quorvex release key (" + maker.id + ")", ""},
        {"legacy", [&](auto& f, auto&) { maker.sign(f, "-l"); }, "Signed by Quorvex release key (" + maker.id + ")", ""},
        {"named by its file", [&](auto& f, auto& t) { unnamed.sign(f), t.keyFolders.push_back(unnamed.keys()); }, "Signed by maker (" + unnamed.id + ")", ""},
        {"unsigned, prefer", [](auto&, auto&) {}, "Not signed", ""},
        {"unsigned, require", [](auto&, auto& t) { t.policy = SignaturePolicy::Require; }, "", "not signed: this station takes only signed firmware"},
        {"one byte other than signed", [&](auto& f, auto&) { put(f, got(f).replace(100, 1, "~")), maker.sign(f); }, "", "its signature does not hold"},
        {"another file's signature", [&](auto& f, auto&) { put(f + "2", "other"), maker.sign(f + "2"), std::filesystem::rename(f + "2.minisig", f + ".minisig"); }, "", "its signature does not hold"},
        {"a key not trusted", [&](auto& f, auto&) { other.sign(f); }, "", "signed by key " + other.id + ", which is not a trusted key"},
        {"trusted comment changed", [&](auto& f, auto&) { edited(f, [](auto& s) { s.insert(s.find("\ntrusted comment: ") + 18, "x"); }); }, "", "trusted comment of its signature was changed"},
        {"empty signature", [&](auto& f, auto&) { put(sigOf(f), ""); }, "", "not a minisign signature"},
        {"garbage signature", [&](auto& f, auto&) { put(sigOf(f), std::string(300, '\x9f')); }, "", "not a minisign signature"},
        {"10 MB signature", [&](auto& f, auto&) { put(sigOf(f), std::string(10'000'000, 'A')); }, "", "larger than 8192 bytes"},
        {"damaged signature line", [&](auto& f, auto&) { edited(f, [](auto& s) { s[s.find('\n') + 5] = '*'; }); }, "", "a damaged minisign signature"},
        {"signature is a folder", [&](auto& f, auto&) { std::filesystem::create_directory(sigOf(f)); }, "", "is a folder"},
        {"a key of another algorithm", [&](auto& f, auto& t) { other.sign(f), t.keyFolders = {d.path() + "/keys"}; }, "", "odd.pub: a key of another algorithm than Ed25519"},
        {"keys folder unreadable", [&](auto& f, auto& t) { maker.sign(f), t.keyFolders = {f}; }, "", "cannot be read"},
    };
    std::filesystem::create_directory(d.path() + "/keys");  // holds a key "Ek", not "Ed"
    put(d.path() + "/keys/odd.pub", "untrusted comment: x\nRWsAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYn\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(d.path() + "/F.HEX.minisig");
        const std::string file = d.write("F.HEX", content);
        SignatureTrust trust{SignaturePolicy::Prefer, {maker.keys()}};
        c.change(file, trust);
        std::string why;
        const auto check = CheckSignature(trust, file, content, why);
        EXPECT_EQ(check ? check->words() : "", c.state);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(why.empty(), c.reason.empty()) << why;
    }
}

TEST(Signature_Policy, TheFileSaysUnlessTheStartUpRequires) {
    gen::TempDir d;
    // text: the policy file's; none: no file
    const std::tuple<std::optional<std::string>, SignaturePolicy, bool> cases[] = {  // the policy, a note
        {std::nullopt, SignaturePolicy::Prefer, false}, {"signatures = require\n", SignaturePolicy::Require, false},
        {"# site\n  signatures=prefer  # default\n", SignaturePolicy::Prefer, false}, {"signatures = maybe\n", SignaturePolicy::Require, true}};
    for (const auto& [text, policy, noted] : cases) {
        std::filesystem::remove(d.path() + "/policy.conf");
        if (text) put(d.path() + "/policy.conf", *text);
        std::string note;
        EXPECT_EQ(ReadSignaturePolicy(d.path() + "/policy.conf", note), policy) << text.value_or("none");
        EXPECT_EQ(note.empty(), !noted) << note;
    }
    std::string note;
    EXPECT_EQ(ReadSignaturePolicy(d.path(), note), SignaturePolicy::Require);  // a folder: unreadable
    ::setenv("ZX917_TRUSTED_KEYS", "/from/env", 1), ::setenv("ZX917_SIGNATURES", "require", 1);
    const SignatureTrust env = TrustAtStartUp("", false, note), option = TrustAtStartUp("/option", false, note);
    ::unsetenv("ZX917_TRUSTED_KEYS"), ::unsetenv("ZX917_SIGNATURES");
    EXPECT_EQ(std::make_tuple(env.keyFolders.front(), env.policy, option.keyFolders.front()), std::make_tuple("/from/env", SignaturePolicy::Require, "/option"));
    EXPECT_EQ(TrustAtStartUp("", true, note).keyFolders, (std::vector<std::string>{kSiteKeysFolder, kShippedKeysFolder}));
}

// Just before the first record the signature is checked again, over the bytes in memory: one
// replaced since the check sends nothing. (The whole road, signed and not, is end to end.)
TEST(Signature_Road, ReplacedAfterTheCheckSendsNothing) {
    const Maker maker, other;
    test::FirmwareRig r;
    r.world.trust = {SignaturePolicy::Prefer, {maker.keys()}};
    const std::string path = r.dir.write("NEW.HEX", test::DownloadFile("A.02.00", 4));
    maker.sign(path);
    ASSERT_TRUE(r.session.identify());
    const auto checked = AcceptDownloadFile({r.dialogs, r.texts, r.world.trust}, path);
    ASSERT_TRUE(checked && checked->signature.keyId == maker.id);
    r.chosen = ChosenFrom(*checked, r.dir.path(), "NEW.HEX", path);
    other.sign(path);
    EXPECT_FALSE(r.session.execute(r.chosen));
    EXPECT_EQ(r.dialogs.shown, (std::vector<Shown>{{"beep", ""}, {"critical", r.texts.MessageTable[kMsgNotDownloadFile]}}));
    EXPECT_TRUE(r.world.sendsOf("OPEN").empty() && r.world.instrument->areas().empty() && r.view.pages.back() == 2);
}

}  // namespace
}  // namespace zx917
