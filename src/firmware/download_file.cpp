#include "firmware/download_file.h"

#include <filesystem>
#include <future>
#include <string_view>

#include "firmware/file_scan.h"
#include "firmware/revision.h"
#include "link/wildcard.h"

namespace zx917 {

namespace {

std::nullopt_t failRead(const FileCheckParts& p, const std::string& detail) {
    p.dialogs.beep();
    p.dialogs.critical(p.texts.MessageTable[kMsgCouldNotRead], detail);
    return std::nullopt;
}

std::nullopt_t failNotDownload(const FileCheckParts& p, const std::string& detail) {
    p.dialogs.beep();
    p.dialogs.critical(p.texts.MessageTable[kMsgNotDownloadFile], detail);
    return std::nullopt;
}

// Why a path cannot be opened as a file, in the words a person checks first.
std::string unreadable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return path + " does not exist";
    if (std::filesystem::is_directory(path, ec)) return path + " is a folder, not a file";
    return path + " cannot be read";
}

// Checks the header tags of the open file and rewinds it. Nothing on a read failure.
std::optional<bool> checkHeader(FileSlot& file) {
    if (file.length() < kMinDownloadFileLength) return false;
    std::string field;
    if (!file.readField(field) || !file.readField(field)) return std::nullopt;
    if (!field.starts_with(SectionTable[0].tag)) return false;
    for (std::size_t i = 1; i < SectionTable.size(); ++i) {
        if (!file.readField(field)) return std::nullopt;
        if (!field.starts_with(SectionTable[i].tag)) return false;
    }
    if (!file.seek(1)) return std::nullopt;
    return true;
}

// The check, on the bytes read once; with `records` also the walk of every record.
std::optional<CheckedFile> check(const FileCheckParts& p, const std::string& path, const std::optional<Rev7>& askAgainst,
                                 bool records) {
    // An exact path test: wildcard characters in the path are plain characters. A file larger
    // than 32-bit positions can count is no download file we can read.
    FileSlot file;
    if (!file.open(path)) return failRead(p, unreadable(path));
    // The signature is checked beside the structure, on another core: the hash of a large file
    // then adds next to nothing to the check's time. Every way out below waits for it.
    std::string why;
    auto signature = std::async(std::launch::async, [&p, &path, &why, bytes = file.bytes()] {
        return CheckSignature(p.trust, path, *bytes, why);
    });
    const int64_t length = file.length();
    const std::optional<bool> header = checkHeader(file);
    if (!header) return failRead(p, path + ": its header cannot be read");
    if (!*header) {
        if (length == 0) return failNotDownload(p, path + " is empty");
        if (length < kMinDownloadFileLength) {
            return failNotDownload(p, path + " is " + std::to_string(length) + " bytes: a download file has at least " +
                                          std::to_string(kMinDownloadFileLength));
        }
        return failNotDownload(p, path + ": its header does not name the sections MDSP, CDMA, AMPS and MPU");
    }

    std::string field;
    if (!file.readField(field)) return failRead(p, path + ": its header cannot be read");
    const Rev7 revision(std::string_view(field).substr(0, 7));

    std::string line;
    if (!file.seek(length - 5) || !file.readLine(line)) return failRead(p, path + " cannot be read to its end");
    if (!WildcardMatch(line, kEndMarkerPattern)) {
        return failNotDownload(p, path + ": it does not end with the end marker [EOF] (nothing may follow it)");
    }
    if (records) {
        const FileScan scan = ScanDownloadFile(file, true);
        if (!scan.ok) {
            return failNotDownload(p, path + ": section " + scan.section + ", the record at offset " +
                                          std::to_string(scan.offset) + ": " + scan.error);
        }
    }
    const std::optional<SignatureCheck> signed_ = signature.get();
    if (!signed_) return failNotDownload(p, path + ": " + why);
    CheckedFile checked{file.bytes(), revision, static_cast<int32_t>(length), *signed_};
    if (askAgainst && NeedsHardwareChange(*askAgainst, revision)) {
        p.dialogs.beep();
        if (!p.dialogs.question(QuestionId::Hardware, p.texts.MessageTable[kMsgHardwareChange], true)) return std::nullopt;
    }
    return checked;
}

}  // namespace

std::optional<CheckedFile> CheckDownloadFile(const FileCheckParts& p, const std::string& path,
                                             const std::optional<Rev7>& askAgainst) {
    return check(p, path, askAgainst, false);
}

std::optional<CheckedFile> AcceptDownloadFile(const FileCheckParts& p, const std::string& path,
                                              const std::optional<Rev7>& askAgainst) {
    return check(p, path, askAgainst, true);
}

}  // namespace zx917
