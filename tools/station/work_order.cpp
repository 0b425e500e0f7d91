/*
 * Reads a work order file. The first line is tried as a CSV header. If some field reads "serial"
 * in any case, later lines give the serial number from that column. Otherwise every line, the
 * first included, is one serial number. Blank and repeated numbers are dropped in first-seen
 * order, and an empty result is an error.
 */
#include "station/work_order.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "text/text_codec.h"

namespace zx917::station {

namespace {

// A field without its blanks and quotes.
std::string trimmed(const std::string& s) {
    return Trimmed(s, " \t\r\n\"");
}

// A quote toggles whether commas split, so "A,B", SN1 gives A,B and SN1. The quotes stay in the
// field until trimming strips them at its ends.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            out.push_back(trimmed(field));
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(trimmed(field));
    return out;
}

}  // namespace

bool WorkOrder::has(const std::string& serial) const {
    return std::find(serials.begin(), serials.end(), serial) != serials.end();
}

std::optional<WorkOrder> ReadWorkOrder(const std::string& path, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "the work order " + path + " cannot be read";
        return std::nullopt;
    }
    WorkOrder order;
    std::optional<std::size_t> column;  // a CSV's serial column
    bool first = true;
    for (std::string line; std::getline(in, line);) {
        // Handles files with CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            const auto header = fields(line);
            for (std::size_t i = 0; i < header.size(); ++i) {
                std::string name = header[i];
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                // If several header fields match, the last one wins.
                if (name == "serial") column = i;
            }
            // A first line without a serial column is not skipped; it falls through and is read as
            // a serial number.
            if (column) continue;
        }
        const auto f = fields(line);
        // A CSV row shorter than the header gives an empty serial, which is skipped.
        const std::string serial = column ? (*column < f.size() ? f[*column] : "") : trimmed(line);
        if (!serial.empty() && !order.has(serial)) order.serials.push_back(serial);
    }
    if (order.serials.empty()) {
        why = "the work order " + path + " names no serial number";
        return std::nullopt;
    }
    return order;
}

}  // namespace zx917::station
