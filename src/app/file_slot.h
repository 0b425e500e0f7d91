// The program's single binary file slot: the download file, open for a check or a transfer. The
// file is read whole when it is opened, so that what a check accepted can be sent byte for byte
// later, whatever happens to the file on disk meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zx917 {

using FileBytes = std::vector<uint8_t>;

class FileSlot {
public:
    // A download file is at most a few hundred KB; a file beyond this is no download file we
    // can read (positions and counts are 32-bit signed).
    static constexpr int64_t kLargest = 0x7FFFFFFF;

    FileSlot() = default;
    FileSlot(const FileSlot&) = delete;
    FileSlot& operator=(const FileSlot&) = delete;

    // Opens a plain file for binary reading, reading it whole; a folder, a missing file, a
    // read failure or a file larger than kLargest fails.
    bool open(const std::string& path);
    // Opens bytes read before (the ones a check accepted) in place of a file.
    void open(std::shared_ptr<const FileBytes> bytes);
    void close();
    bool isOpen() const { return bytes_ != nullptr; }
    // The bytes of the open file; nothing when closed.
    const std::shared_ptr<const FileBytes>& bytes() const { return bytes_; }

    int64_t length() const { return bytes_ ? static_cast<int64_t>(bytes_->size()) : 0; }
    // Bytes from the start of the file up to the last byte read.
    int64_t bytesRead() const { return pos_; }
    // Moves so that the next read takes the byte at 1-based position pos1.
    bool seek(int64_t pos1);

    // The next n bytes as a view of the file's own, moving past them; fewer when the file ends
    // first.
    std::span<const uint8_t> take(std::size_t n);
    // A line runs to the next CR; an LF right after it is consumed. False at the end of the file.
    bool readLine(std::string& line);
    // A delimited text field: it ends at a comma or at the end of its line, and a field that
    // begins with a double quote runs to the closing quote. False at the end of the file.
    bool readField(std::string& field);

private:
    int next();  // next byte or -1
    int peek() const;

    std::shared_ptr<const FileBytes> bytes_;
    int64_t pos_ = 0;
};

// Reads a plain file whole; nothing when it is missing, not a plain file, larger than
// FileSlot::kLargest or cannot be read to its end.
std::shared_ptr<const FileBytes> ReadWholeFile(const std::string& path);

}  // namespace zx917
