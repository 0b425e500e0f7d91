/*
 * Implements the file slot as one byte buffer read whole, plus a 0-based cursor. Opening either
 * reads a file or takes a shared buffer, and always closes first, which drops the old buffer and
 * sets the cursor back to 0. next, peek, take, readLine and readField all move that same cursor,
 * and at the end of the data they return -1, an empty view or false. seek takes 1-based positions
 * and stores them 0-based.
 */
#include "app/file_slot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zx917 {

namespace {
// Fields are only ever examined at their start; a runaway field keeps just this much.
constexpr std::size_t kFieldKeep = 256;
constexpr int kCR = 13;
constexpr int kLF = 10;
}  // namespace

std::shared_ptr<const FileBytes> ReadWholeFile(const std::string& path) {
    struct stat st {};
    // stat turns away folders, devices and missing paths before any read. This size test is only a
    // first guard, because the file can still grow before it is read, so the loop below tests the
    // size again.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    if (st.st_size > FileSlot::kLargest) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return nullptr;
    auto bytes = std::make_shared<FileBytes>();
    bytes->reserve(static_cast<std::size_t>(st.st_size));
    uint8_t chunk[1 << 16];
    bool ok = true;
    // The file is read in 64 KiB chunks; a 70000-byte file takes a 65536-byte read, then a
    // 4464-byte one.
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        bytes->insert(bytes->end(), chunk, chunk + n);
        if (bytes->size() > static_cast<std::size_t>(FileSlot::kLargest)) ok = false;
        // A short read ends the loop, whether at the end of the file or on an error; ferror below
        // tells the two apart.
        if (n < sizeof chunk || !ok) break;
    }
    ok = ok && std::ferror(f) == 0;
    std::fclose(f);
    return ok ? bytes : nullptr;
}

bool FileSlot::open(const std::string& path) {
    close();
    bytes_ = ReadWholeFile(path);
    return bytes_ != nullptr;
}

void FileSlot::open(std::shared_ptr<const FileBytes> bytes) {
    close();
    bytes_ = std::move(bytes);
}

void FileSlot::close() {
    bytes_.reset();
    pos_ = 0;
}

bool FileSlot::seek(int64_t pos1) {
    if (!bytes_ || pos1 < 1) return false;
    // seek(1) gives pos_ 0, the first byte; seek(0) and negative positions are refused.
    pos_ = pos1 - 1;  // past the end: the next read finds the end of the file
    return true;
}

int FileSlot::next() {
    if (!bytes_ || pos_ >= length()) return -1;
    return (*bytes_)[static_cast<std::size_t>(pos_++)];
}

int FileSlot::peek() const {
    if (!bytes_ || pos_ >= length()) return -1;
    return (*bytes_)[static_cast<std::size_t>(pos_)];
}

std::span<const uint8_t> FileSlot::take(std::size_t n) {
    if (!bytes_) return {};
    // left is 0 once the cursor is at or past the end. With 4 bytes left, take(10) returns those 4
    // and leaves the cursor at the end.
    const int64_t left = pos_ < length() ? length() - pos_ : 0;
    const std::size_t got = std::min<std::size_t>(n, static_cast<std::size_t>(left));
    // The view points into the shared buffer, not into a copy, so it stays valid only while some
    // holder keeps that buffer; reopening or closing the slot drops this slot's hold.
    const auto view = std::span<const uint8_t>(*bytes_).subspan(static_cast<std::size_t>(pos_), got);
    pos_ += static_cast<int64_t>(got);
    return view;
}

bool FileSlot::readLine(std::string& line) {
    line.clear();
    int c = next();
    if (c < 0) return false;
    // Only CR ends a line; a lone LF stays inside the line as an ordinary byte.
    while (c >= 0 && c != kCR) {
        line.push_back(static_cast<char>(c));
        c = next();
    }
    // CR LF and a lone CR both end a line, so the next readLine starts after either one.
    if (c == kCR && peek() == kLF) next();
    return true;
}

bool FileSlot::readField(std::string& field) {
    field.clear();
    int c = next();
    while (c == ' ' || c == '\t') c = next();
    // Leading spaces and tabs are skipped, so a file that ends in blanks yields no field and
    // returns false.
    if (c < 0) return false;
    auto keep = [&field](int ch) {
        // Past kFieldKeep bytes the rest of a long field is still read past but not kept, so the
        // cursor always ends at the delimiter.
        if (field.size() < kFieldKeep) field.push_back(static_cast<char>(ch));
    };
    if (c == '"') {
        // Inside quotes, commas and blanks are kept as they are. Anything between the closing
        // quote and the next comma or line end is skipped, so "A,B" x, gives A,B.
        for (c = next(); c >= 0 && c != '"'; c = next()) keep(c);
        if (c == '"') c = next();
        while (c >= 0 && c != ',' && c != kCR && c != kLF) c = next();
    } else {
        // An unquoted field ends at a comma, CR or LF, and its trailing blanks are trimmed
        // afterwards.
        for (; c >= 0 && c != ',' && c != kCR && c != kLF; c = next()) keep(c);
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    }
    // The byte that ended the field has been consumed already; after a CR a following LF is
    // consumed too, so the next field starts on the next line.
    if (c == kCR && peek() == kLF) next();
    return true;
}

}  // namespace zx917
