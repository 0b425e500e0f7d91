#include "firmware/download_file.h"

#include <filesystem>
#include <string_view>

#include "firmware/file_scan.h"
#include "firmware/revision.h"
#include "link/wildcard.h"

namespace zx917 {

namespace {

std::nullopt_t failRead(const FileCheckParts& p, const std::string& detail) {
    p.file.close();
    p.dialogs.beep();
    p.dialogs.critical(p.texts.MessageTable[kMsgCouldNotRead], detail);
    return std::nullopt;
}

std::nullopt_t failNotDownload(const FileCheckParts& p, const std::string& detail) {
    p.file.close();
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

}  // namespace

std::optional<bool> CheckFileHeader(const FileCheckParts& p) {
    const int64_t length = p.file.length();
    p.app.DownloadFileLength = static_cast<int32_t>(length);
    if (length < kMinDownloadFileLength) return false;
    std::string field;
    if (!p.file.readField(field) || !p.file.readField(field)) return std::nullopt;
    if (!field.starts_with(SectionTable[0].tag)) return false;
    for (std::size_t i = 1; i < SectionTable.size(); ++i) {
        if (!p.file.readField(field)) return std::nullopt;
        if (!field.starts_with(SectionTable[i].tag)) return false;
    }
    if (!p.file.seek(1)) return std::nullopt;
    return true;
}

namespace {

// The check, on the bytes read once; with `records` also the walk of every record.
std::optional<CheckedFile> check(const FileCheckParts& p, const std::string& path, int16_t ask,
                                 bool records) {
    // An exact path test: wildcard characters in the path are plain characters. A file larger
    // than 32-bit positions can count is no download file we can read.
    if (!p.file.open(path)) return failRead(p, unreadable(path));

    const std::optional<bool> header = CheckFileHeader(p);
    if (!header) return failRead(p, path + ": its header cannot be read");
    if (!*header) {
        const int64_t length = p.file.length();
        if (length == 0) return failNotDownload(p, path + " is empty");
        if (length < kMinDownloadFileLength) {
            return failNotDownload(p, path + " is " + std::to_string(length) + " bytes: a download file has at least " +
                                          std::to_string(kMinDownloadFileLength));
        }
        return failNotDownload(p, path + ": its header does not name the sections MDSP, CDMA, AMPS and MPU");
    }

    std::string field;
    if (!p.file.readField(field)) return failRead(p, path + ": its header cannot be read");
    p.app.NewRevision = std::string_view(field).substr(0, 7);

    std::string line;
    if (!p.file.seek(p.file.length() - 5) || !p.file.readLine(line)) return failRead(p, path + " cannot be read to its end");
    if (!WildcardMatch(line, kEndMarkerPattern)) {
        return failNotDownload(p, path + ": it does not end with the end marker [EOF] (nothing may follow it)");
    }
    if (records) {
        const FileScan scan = ScanDownloadFile(p.file, true);
        if (!scan.ok) {
            return failNotDownload(p, path + ": section " + scan.section + ", the record at offset " +
                                          std::to_string(scan.offset) + ": " + scan.error);
        }
    }
    CheckedFile checked{p.file.bytes(), p.app.NewRevision};
    p.file.close();

    if (ask == 1 && NeedsHardwareChange(p.app.CurrentRevision, p.app.NewRevision)) {
        p.dialogs.beep();
        if (!p.dialogs.question(p.texts.MessageTable[kMsgHardwareChange], true)) return std::nullopt;
    }
    return checked;
}

}  // namespace

bool CheckDownloadFile(const FileCheckParts& p, const std::string& path, int16_t ask) {
    return check(p, path, ask, false).has_value();
}

std::optional<CheckedFile> AcceptDownloadFile(const FileCheckParts& p, const std::string& path,
                                              int16_t ask) {
    return check(p, path, ask, true);
}

}  // namespace zx917
