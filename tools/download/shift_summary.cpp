/*
 * Tallies a shift's attempts three ways, by outcome, by failure reason and by operator with their
 * successes, and writes the tallies as one JSON line or as indented text. Each list is ranked most
 * frequent first by ranked(). Only failed, aborted and port-lost attempts add to the reasons.
 */
#include "download/shift_summary.h"

#include <algorithm>
#include <map>

#include "firmware/operations.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

// Counts by key, the most frequent first (then by key).
std::vector<std::pair<std::string, int>> ranked(const std::map<std::string, int>& counts) {
    std::vector<std::pair<std::string, int>> out(counts.begin(), counts.end());
    // stable_sort keeps the map's key order among equal counts, so ties come out alphabetically:
    // {"a":2,"b":3,"c":2} becomes b 3, a 2, c 2.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

}  // namespace

std::string ShiftSummary(const std::vector<Attempt>& attempts, const std::string& since, bool json) {
    std::map<std::string, int> outcomes, reasons, operators, passed;
    for (const Attempt& a : attempts) {
        // An attempt still running is counted as "running", whatever its outcome field holds.
        const std::string outcome = a.running ? "running" : a.outcome;
        ++outcomes[outcome];
        // Attempts with no operator are grouped under "(none)", so the operator counts still add
        // up to the total.
        const std::string who = a.operatorName.empty() ? "(none)" : ValidUtf8(a.operatorName);
        ++operators[who];
        // The comparison adds 1 only for a success, and the indexing creates a zero entry for
        // every operator, so passed[k] below always has one.
        passed[who] += outcome == kOutcomeSuccess;
        if (outcome == kOutcomeFailed || outcome == kOutcomeAborted || outcome == kOutcomePortLost) {
            const std::string why = ReasonWords(a.reason);
            // When a failure's reason gives no words, the outcome's own words stand in, so the
            // failure is still counted.
            ++reasons[why.empty() ? OutcomeWords(outcome) : why];
        }
    }
    const int total = static_cast<int>(attempts.size());
    std::string out;
    if (json) {
        out = "{\"since\": " + JsonString(since) + ", \"attempts\": " + std::to_string(total) + ", \"outcomes\": {";
        bool first = true;
        // The comma operator clears first after each entry, so only the first entry goes without a
        // leading ", ".
        for (const auto& [k, n] : ranked(outcomes)) out += (first ? "" : ", ") + JsonString(k) + ": " + std::to_string(n), first = false;
        out += "}, \"reasons\": [";
        first = true;
        for (const auto& [k, n] : ranked(reasons))
            out += std::string(first ? "" : ", ") + "{\"reason\": " + JsonString(k) + ", \"count\": " + std::to_string(n) + "}", first = false;
        out += "], \"operators\": [";
        first = true;
        for (const auto& [k, n] : ranked(operators)) {
            out += std::string(first ? "" : ", ") + "{\"operator\": " + JsonString(k) + ", \"attempts\": " + std::to_string(n) +
                   ", \"success\": " + std::to_string(passed[k]) + "}";
            first = false;
        }
        return out + "]}\n";
    }
    // An empty since reads as "the first".
    out = "Attempts since " + (since.empty() ? std::string("the first") : since) + ": " + std::to_string(total) + "\nBy outcome:\n";
    for (const auto& [k, n] : ranked(outcomes)) out += "  " + std::to_string(n) + "  " + OutcomeWords(k) + "\n";
    out += "By failure reason:\n";
    for (const auto& [k, n] : ranked(reasons)) out += "  " + std::to_string(n) + "  " + k + "\n";
    // The text always shows this heading and writes "none" under it when nothing failed; the JSON
    // gives an empty array instead.
    if (reasons.empty()) out += "  none\n";
    out += "By operator:\n";
    for (const auto& [k, n] : ranked(operators)) out += "  " + std::to_string(n) + "  " + k + " (" + std::to_string(passed[k]) + " success)\n";
    return out;
}

}  // namespace zx917
