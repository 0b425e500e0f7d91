// Fuzz target: the download-file check and the record reader over arbitrary files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/file_slot.h"
#include "app/texts.h"
#include "firmware/download_file.h"
#include "firmware/record.h"

namespace {

struct NoDialogs : zx917::Dialogs {
    using zx917::Dialogs::critical;
    void critical(const std::string&, const std::string&) override {}
    using zx917::Dialogs::question;
    bool question(zx917::QuestionId, const std::string&, bool, const std::string&) override { return true; }
    void information(const std::string&) override {}
    void beep() override {}
};

const std::string& scratch() {
    static const std::string path = "/tmp/zx917-fuzz-" + std::to_string(::getpid()) + ".HEX";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(scratch().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    static zx917::TextTables texts = [] {
        zx917::TextTables t;
        zx917::InitMessages(t);
        return t;
    }();
    NoDialogs dialogs;
    const zx917::SignatureTrust trust;
    const auto checked = zx917::AcceptDownloadFile({dialogs, texts, trust}, scratch(), zx917::Rev7("B.00.00"));
    // Accepted: the value holds every byte read.
    if (checked && (!checked->bytes || checked->length != static_cast<int32_t>(size))) __builtin_trap();
    zx917::FileSlot file;

    // The transfer's reading: every section's marker, then records up to the last one.
    if (!file.open(scratch())) return 0;
    for (const zx917::Section& s : zx917::SectionTable) {
        if (!zx917::FindSectionMarker(file, s.marker)) break;
        for (auto record = zx917::ReadRecord(file); !record.empty(); record = zx917::ReadRecord(file)) {
            if (record.size() < 8 || record.size() > 32769) __builtin_trap();
            if (zx917::IsLastRecordKind(zx917::RecordKindText(record))) break;
        }
    }
    file.seek(1);
    std::string field;
    while (file.readField(field)) {
    }
    return 0;
}
