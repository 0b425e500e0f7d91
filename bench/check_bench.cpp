// Times the check that accepts a download file (header, end marker, every record of every
// section read with its checksum, and its signature when one is beside it) on each file given;
// prints seconds per check. --trusted-keys DIR first: the keys its signatures are checked with.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/file_slot.h"
#include "app/texts.h"
#include "firmware/download_file.h"

namespace {
struct SilentDialogs : zx917::Dialogs {
    using zx917::Dialogs::critical;
    void critical(const std::string&, const std::string&) override {}
    using zx917::Dialogs::question;
    bool question(zx917::QuestionId, const std::string&, bool, const std::string&) override { return true; }
    void information(const std::string&) override {}
    void beep() override {}
};
}  // namespace

int main(int argc, char** argv) {
    zx917::TextTables texts;
    zx917::InitMessages(texts);
    SilentDialogs dialogs;
    zx917::SignatureTrust trust;  // unsigned files taken
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--trusted-keys") trust.keyFolders = {argv[2]}, first = 3;
    for (int i = first; i < argc; ++i) {
        bool ok = true;
        // About 400 MB read in all, whatever the file's size.
        const auto size = std::filesystem::file_size(argv[i]);
        const int rounds = static_cast<int>(std::max<std::uintmax_t>(2, 400'000'000 / size));
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            ok = zx917::AcceptDownloadFile({dialogs, texts, trust}, argv[i]).has_value() && ok;
        }
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        std::printf("%s %d %.9f %ju\n", argv[i], ok ? 1 : 0, d.count() / rounds, size);
    }
    return 0;
}
