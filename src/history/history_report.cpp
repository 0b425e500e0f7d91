/*
 * Renders a list of attempts in three forms: an aligned text table, CSV and JSON. The table builds
 * its own columns from lambdas over each Attempt, measures every cell including the header row,
 * and pads to the widest. CSV and JSON instead walk AttemptColumns() and pass each value through
 * shown(), which decodes it by the column's report kind. The CSV path then guards cells against
 * spreadsheet formulas before quoting.
 */
#include "history/history_report.h"

#include <algorithm>
#include <functional>

#include "text/text_codec.h"

namespace zx917 {

namespace {

// The outcome as a script matches it; an attempt whose process still runs is "running".
std::string token(const Attempt& a) {
    // A live process outranks the stored outcome, which is still "interrupted" while the attempt
    // runs.
    return a.running ? "running" : a.outcome;
}

// A column's value as the reports show it: names and paths UTF-8 as they are (a byte that is
// not valid UTF-8 shows as U+FFFD), the instrument's text Latin-1.
std::string shown(const Attempt& a, const Column& c) {
    const std::string v = ColumnText(a, c);
    switch (c.report) {
        case Column::Latin1:
            return Latin1ToUtf8(v);
        case Column::Outcome:
            // The column's stored text is ignored here, so a running attempt never shows its
            // interim outcome.
            return token(a);
        case Column::Number:
        case Column::Internal:
            return v;
        case Column::Text:
            return ValidUtf8(v);
    }
    return v;
}

std::size_t width(const std::string& utf8Text) {
    // Counts decoded characters, not bytes, so non-ASCII text still lines up: "Müller" is 7 bytes
    // but 6 wide.
    return DecodeUtf8(utf8Text).size();
}

// A spreadsheet takes a cell that begins with one of these as a formula: the usual leading
// apostrophe makes it text.
std::string spreadsheetSafe(const std::string& text) {
    // The tab and carriage return count too; "-5" becomes "'-5", while an empty cell is left as it
    // is.
    if (!text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos)
        return "'" + text;
    return text;
}

}  // namespace

std::string HistoryTable(const std::vector<Attempt>& attempts, bool hosts) {
    std::vector<std::pair<const char*, std::function<std::string(const Attempt&)>>> columns =
        {{"STARTED (UTC)", [](const Attempt& a) { return a.started; }},
         {"FRONT END", [](const Attempt& a) { return a.frontEnd; }},
         {"PORT", [](const Attempt& a) { return ValidUtf8(a.port); }},
         {"OUTCOME",
          [](const Attempt& a) {
              // A possibly altered row keeps its outcome but is flagged in front of it.
              return std::string(a.unverified ? "ALTERED? " : "") + (a.running ? "running" : OutcomeWords(a.outcome));
          }},
         {"INSTRUMENT", [](const Attempt& a) { return Latin1ToUtf8(a.identity); }},
         {"REVISION",
          [](const Attempt& a) {
              return Latin1ToUtf8(StripFillers(a.revisionBefore) + " -> " +
                                  StripFillers(a.revisionAnnounced));
          }},
         {"FILE", [](const Attempt& a) { return ValidUtf8(a.fileName); }},
         {"SHA-256", [](const Attempt& a) { return a.fileSha256; }}};
    // HOST goes second, after STARTED, so every later column shifts by one.
    if (hosts) columns.insert(columns.begin() + 1, {"HOST", [](const Attempt& a) { return ValidUtf8(a.host); }});
    // Row 0 holds the headers, so a header wider than every value sets its column's width.
    std::vector<std::vector<std::string>> rows(1);
    for (const auto& [name, text] : columns) rows[0].push_back(name);
    for (const Attempt& a : attempts) {
        rows.emplace_back();
        for (const auto& [name, text] : columns) rows.back().push_back(text(a));
    }
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Pads to the column's width plus two spaces; a 7-wide cell in a 10-wide column gets
            // 5. The last cell gets no padding, so lines carry no trailing spaces.
            if (c + 1 < row.size()) line += std::string(widths[c] - width(row[c]) + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

std::string HistoryCsv(const std::vector<Attempt>& attempts) {
    std::string out;
    for (const Column& c : AttemptColumns()) out += std::string(out.empty() ? "" : ",") + c.name;
    // CRLF ends every line, header included, as RFC 4180 asks.
    out += "\r\n";
    for (const Attempt& a : attempts) {
        bool first = true;
        for (const Column& c : AttemptColumns()) {
            // The formula guard runs before quoting, so the apostrophe ends up inside any quotes.
            out += (first ? "" : ",") + CsvField(spreadsheetSafe(shown(a, c)));
            first = false;
        }
        out += "\r\n";
    }
    return out;
}

std::string HistoryJson(const std::vector<Attempt>& attempts) {
    std::string out = "[";
    for (std::size_t r = 0; r < attempts.size(); ++r) {
        const Attempt& a = attempts[r];
        out += r ? ",\n  {" : "\n  {";
        bool first = true;
        for (const Column& c : AttemptColumns()) {
            out += std::string(first ? "" : ", ") + JsonString(c.name) + ": ";
            first = false;
            const std::string name = c.name;
            // An unfinished attempt has no end, matching the NULLs the record stores for these two
            // columns.
            if ((name == "ended" || name == "duration_ms") && a.ended.empty()) {
                out += "null";
            } else if (c.report == Column::Number) {
                // Number columns go out unquoted, as JSON numbers.
                out += shown(a, c);
            } else {
                out += JsonString(shown(a, c));
            }
        }
        // The key appears only on altered rows; other rows omit it rather than write false.
        if (a.unverified) out += ", \"unverified\": true";
        out += "}";
    }
    // No rows gives "[]" on one line.
    return out + (attempts.empty() ? "]\n" : "\n]\n");
}

}  // namespace zx917
