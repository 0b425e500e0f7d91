/*
 * Models the instrument. receive() sorts incoming bytes into a restart echo, record bytes (while
 * an area is selected) or text lines, and handleLine and handleRecord decide each answer. Answers
 * are not sent at once: answer() queues them as timed Emissions, busyUntil_ keeps them in order,
 * and the caller collects them with takeEmissions(). Faults from the options are matched per
 * command occurrence; they either replace the answer (applyFault) or change its text (Garble,
 * Refuse). The command log, the accepted records per area and the transfer window make up
 * reportJson().
 */
#include "instrument/instrument.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "text/text_codec.h"

namespace zx917 {

namespace {

// The settings the port switches to on "MAINTENANCE:DOWNLOAD": 38400 baud, parity 'e', 8 data
// bits, 1 stop bit.
const LineSettings kDownloadLine{38400, 'e', 8, "1"};

// A record counts as an area's last when its leading bytes match either of two patterns; a record
// shorter than the pattern's length is never last.
bool isLastRecord(const std::vector<uint8_t>& r) {
    if (r.size() >= 5 && r[0] == 0x3A && r[1] == 0 && r[2] == 0 && r[3] == 0 && r[4] == 1)
        return true;
    return r.size() >= 2 && r[0] == 0x53 && (r[1] == 7 || r[1] == 8);
}

}  // namespace

bool ParseFault(const std::string& text, Fault& f) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    // Splits on every colon: "restart:P2:3:2" gives four parts.
    for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
    // "SYSTem:ERRor?" and "MAINTENANCE:DOWNLOAD" hold a colon themselves.
    if (parts.size() >= 3 && (parts[1] == "SYSTem" || parts[1] == "MAINTENANCE")) {
        // "silent:SYSTem:ERRor?" splits into three parts, and this joins the last two back into
        // one command.
        parts[1] += ":" + parts[2];
        parts.erase(parts.begin() + 2);
    }
    // Only ACTION:COMMAND with up to two numbers is accepted, and the command may not be empty.
    if (parts.size() < 2 || parts.size() > 4 || parts[1].empty()) return false;
    static const std::map<std::string, FaultAction> kActions = {
        {"silent", FaultAction::Silent},  {"abort", FaultAction::Abort},
        {"garble", FaultAction::Garble},  {"refuse", FaultAction::Refuse},
        {"dsr", FaultAction::Dsr},        {"hangup", FaultAction::Hangup},
        {"restart", FaultAction::Restart}};
    const auto it = kActions.find(parts[0]);
    if (it == kActions.end()) return false;
    f = Fault{};
    f.action = it->second;
    f.command = parts[1];
    try {
        // std::stoi throws on text that does not start with a number, and the catch turns that
        // into a parse failure.
        if (parts.size() > 2) f.from = std::stoi(parts[2]);
        if (parts.size() > 3) f.times = std::stoi(parts[3]);
    } catch (...) {
        return false;
    }
    // A Restart given without TIMES fires once; the other actions keep times 0, every time.
    if (f.action == FaultAction::Restart && parts.size() < 4) f.times = 1;
    return f.from >= 1 && f.times >= 0;
}

Instrument::Instrument(InstrumentOptions options)
    : opt_(std::move(options)), line_(opt_.userLine), revision_(opt_.revision) {
    // The revision is cut or padded to 7 characters, so the identity and the REV answers keep a
    // fixed width.
    revision_.resize(7, ' ');
}

std::vector<Emission> Instrument::takeEmissions() {
    std::vector<Emission> out;
    out.swap(out_);
    return out;
}

void Instrument::receive(std::span<const uint8_t> bytes, bool lineOk, const std::string& settings,
                         int64_t now) {
    if (dead_) return;
    // The restart is only noticed on the first receive at or after restartAt_, so the line
    // settings go back to the user's then.
    if (restartAt_ >= 0 && now >= restartAt_) {
        line_ = opt_.userLine;  // restarted: back on its own settings
        restartAt_ = -1;
    }
    lastSettings_ = settings;
    // Bytes at the wrong settings drop the text line in progress as well.
    if (!lineOk) {
        text_.clear();  // garbled on the line
        return;
    }
    // Bytes are counted into the window before they are parsed, whatever they turn out to be.
    if (inWindow_) window_.bytesIn += static_cast<int64_t>(bytes.size());
    for (const uint8_t b : bytes) {
        if (awaitingEcho_) {
            // The echo is terminator, request, terminator; records follow right after it.
            echo_.push_back(static_cast<char>(b));
            // ends_with() lets the terminator and any other bytes before the echo pass without a
            // separate check.
            const std::string want = "RESTART:" + area_ + opt_.terminator;
            if (echo_.ends_with(want)) {
                awaitingEcho_ = false;
                echo_.clear();
                areaRecord_ = 0;
                // Restarted: the records this area has taken so far are dropped, and the restart
                // fault's record count begins again at 1.
                areas_[area_].clear();
                log_.push_back({"RESTART:" + area_, lastSettings_, now});
            }
        } else if (!area_.empty()) {
            handleRecordBytes(b, now);
        } else if (b == '\r' || b == '\n') {
            // Both CR and LF end a line and empty lines are skipped, so a CRLF ending gives one
            // command, not two.
            if (!text_.empty()) handleLine(text_, now);
            text_.clear();
        } else if (b >= ' ') {
            // Other control characters are dropped from the line.
            text_.push_back(static_cast<char>(b));
        }
        // A Hangup fault sets dead_, and the rest of the buffer is then ignored.
        if (dead_) return;
    }
}

void Instrument::answer(const std::string& text, int64_t now, int delayMs) {
    const int delay = delayMs < 0 ? opt_.answerDelayMs : delayMs;
    // An answer never goes out before the previous one: with now 100, a delay of 2 and busyUntil_
    // 150, it is due at 150, and the next one at 150 or later.
    const int64_t at = std::max(now + delay, busyUntil_);
    busyUntil_ = at;
    std::string s;
    // The noise prefix is counted into the window's bytes too.
    if (opt_.noise) s += "\x01# status 0\t\x02\r\n\x07";
    s += text + "\r\n";
    if (inWindow_) {
        window_.bytesOut += static_cast<int64_t>(s.size());
        window_.delaysMs += delay;
    }
    out_.push_back({Emission::Data, at, std::vector<uint8_t>(s.begin(), s.end())});
}

Fault* Instrument::faultFor(const std::string& command, int occurrence) {
    for (Fault& f : opt_.faults) {
        if (f.action == FaultAction::Restart || f.command != command) continue;
        // The first matching fault in option order wins. With from 2 and times 1, occurrence 1
        // passes, occurrence 2 fires, and occurrence 3 passes again because fired is 1. Restart
        // faults are matched by handleRecord instead.
        if (occurrence >= f.from && (f.times == 0 || f.fired < f.times)) return &f;
    }
    return nullptr;
}

// Applies a fault in place of the answer; false when the answer is to go out as usual.
bool Instrument::applyFault(Fault* f, int64_t now) {
    if (f == nullptr) return false;
    // fired counts Garble and Refuse too, even though they return false, so their TIMES limit
    // holds.
    ++f->fired;
    switch (f->action) {
        case FaultAction::Silent:
            return true;
        case FaultAction::Abort:
            answer("ABORT", now);
            return true;
        case FaultAction::Dsr:
            // DSR rises when the answer itself would have been due.
            out_.push_back({Emission::DsrRise, std::max(now + opt_.answerDelayMs, busyUntil_), {}});
            return true;
        case FaultAction::Hangup:
            out_.push_back({Emission::Hangup, now, {}});
            // From here on receive() takes nothing, so the model answers nothing more.
            dead_ = true;
            return true;
        default:
            return false;  // Garble and Refuse change the answer text instead
    }
}

std::string Instrument::identity() const {
    std::string id = opt_.identity;
    // The 39 identity characters followed by the 7-character revision give a 46-character answer.
    id.resize(39, '-');
    return id + revision_;
}

std::string Instrument::revAnswer(const std::string& revision) const {
    std::string rev = revision;
    rev.resize(7, ' ');
    // "REV ", the revision padded to 7 characters, a space, the amps flag and "0": with "A.01.02"
    // and flag '1' this gives "REV A.01.02 10".
    return "REV " + rev + " " + opt_.ampsFlag + "0";
}

void Instrument::handleLine(const std::string& line, int64_t now) {
    // The command is the text up to the first space, or the whole line when there is none; the
    // argument is the rest.
    const std::string cmd = line.substr(0, line.find(' '));
    const std::string arg = line.size() > cmd.size() + 1 ? line.substr(cmd.size() + 1) : "";
    log_.push_back({line, lastSettings_, now});
    // Every arrival counts toward FROM, including those a fault answered.
    const int occurrence = ++occurrences_[cmd];
    Fault* fault = faultFor(cmd, occurrence);
    // A fault that replaces the answer also skips the state change below:
    // silent:MAINTENANCE:DOWNLOAD leaves the model out of download mode.
    if (applyFault(fault, now)) return;
    auto reply = [&](const std::string& text, int delay = -1) {
        std::string t = text;
        // A garbled "SYSTem:ERRor?" answers with an error; any other command gets its answer with
        // "#" appended.
        if (fault && fault->action == FaultAction::Garble) {
            t = cmd == "SYSTem:ERRor?" ? "-113,\"Undefined header\"" : text + "#";
        }
        answer(t, now, delay);
    };

    // Outside download mode only these three commands are answered; anything else gets no answer.
    if (!downloadMode_) {
        if (opt_.idnOnly && cmd != "*IDN?") return;
        if (cmd == "SYSTem:ERRor?") {
            reply("0,\"No error\"");
        } else if (cmd == "*IDN?") {
            reply(identity());
        } else if (cmd == "MAINTENANCE:DOWNLOAD" && !opt_.noDownloadMode) {
            downloadMode_ = true;
            // The line switches before the answer is queued, so "DOWNLOAD READY" goes out at the
            // download settings, at least 20 ms later.
            line_ = kDownloadLine;
            reply("DOWNLOAD READY", std::max(opt_.answerDelayMs, 20));
        }
        return;
    }
    if (cmd == "MAINTENANCE:DOWNLOAD") {
        reply("DOWNLOAD READY");
    } else if (cmd == "REVD") {
        // "REVD X.XX.XX" only asks for the revision. Any other argument is the announced revision
        // and opens a fresh transfer window.
        if (arg != "X.XX.XX") {
            announced_ = arg;
            inWindow_ = true;
            window_ = Window{};
            window_.startMs = now;
            // The REVD line arrived before the window opened, so it is counted here, with 2 bytes
            // for its line end.
            window_.bytesIn = static_cast<int64_t>(line.size()) + 2;
        }
        reply(revAnswer(revision_));
    } else if (cmd == "OPEN") {
        opened_ = true;
        reply("OPEN", opt_.openDelayMs);
    } else if (cmd.size() == 3 && cmd[0] == 'S' && cmd[1] == 'P' && cmd[2] >= '1' &&
               cmd[2] <= '4' && opened_) {
        // SP1 to SP4, only after OPEN, select area P1 to P4 and clear its earlier records; the
        // bytes that follow go to handleRecordBytes until the area's end.
        area_ = std::string("P") + cmd[2];
        areaRecord_ = 0;
        areas_[area_].clear();
        reply(cmd);
    } else if (cmd == "CLOSE") {
        if (inWindow_) window_.endMs = now;
        inWindow_ = false;
        reply("CLOSE");
    } else if (cmd == "REVC") {
        // REVC confirms only the revision REVD announced.
        revcOk_ = !announced_.empty() && arg == announced_;
        reply(revAnswer(opt_.wrongRevc ? "Z.99.99" : announced_));
        if (opt_.readyAfterRevcMs >= 0) {
            // The empty line is timed from busyUntil_, which is the REVC answer's time.
            out_.push_back({Emission::Data, busyUntil_ + opt_.readyAfterRevcMs, {'\r', '\n'}});
        }
    } else if (cmd == "REBOOT") {
        reply("REBOOT");
        // The revision only changes when REVC matched and wrongRevc is off.
        confirmed_ = revcOk_ && !opt_.wrongRevc;
        if (confirmed_) revision_ = announced_;
        rebooted_ = true;
        downloadMode_ = false;
        opened_ = false;
        // The line stays at the download settings for 50 ms after the REBOOT answer; DSR rises and
        // receive() restores the user line at that time.
        restartAt_ = busyUntil_ + 50;  // the answer still goes out at the download speed
        out_.push_back({Emission::DsrRise, restartAt_, {}});
    }
}

void Instrument::handleRecordBytes(uint8_t b, int64_t now) {
    rec_.push_back(b);
    if (rec_.size() < 2) return;
    // Two length bytes, high byte first: 0x01 0x02 means 258 record bytes follow. A length of 0
    // ends the area (EP).
    const std::size_t n = rec_[0] * 256u + rec_[1];
    if (n == 0) {
        rec_.clear();
        log_.push_back({"EP", lastSettings_, now});
        // area_ is copied for the answer because it is cleared below. If a fault replaces the
        // answer, area_ stays set, so the bytes that follow are still read as records.
        const std::string area = area_;
        Fault* fault = faultFor("EP", ++occurrences_["EP"]);
        if (applyFault(fault, now)) return;
        area_.clear();
        const bool refuse = fault && fault->action == FaultAction::Refuse;
        // For area "P2" this answers "EP2", or "EP2N" under Refuse.
        answer("E" + area + (refuse ? "N" : ""), now);
        return;
    }
    // The record is complete once its length plus the two length bytes have arrived.
    if (rec_.size() == n + 2) handleRecord(now);
}

void Instrument::handleRecord(int64_t now) {
    // The length bytes are stripped, so areas_ holds the record bodies only.
    std::vector<uint8_t> record(rec_.begin() + 2, rec_.end());
    rec_.clear();
    const bool last = isLastRecord(record);
    const std::string cmd = last ? "DLE" : "DL";
    log_.push_back({cmd + " " + std::to_string(record.size()), lastSettings_, now});
    ++areaRecord_;
    // Restart faults match on the area and the record's number within it. The record is then
    // neither counted as a DL nor stored, and bytes go to the echo buffer until "RESTART:Pn" comes
    // back.
    for (Fault& f : opt_.faults) {
        if (f.action == FaultAction::Restart && f.command == area_ && areaRecord_ == f.from &&
            (f.times == 0 || f.fired < f.times)) {
            ++f.fired;
            ++restartsSent_;
            awaitingEcho_ = true;
            answer("RESTART:" + area_, now);
            return;
        }
    }
    const int dlOccurrence = ++occurrences_["DL"];
    // Every record, the last included, counts as a DL occurrence; for a last record a DLE fault is
    // preferred to a DL one.
    Fault* fault = last ? faultFor("DLE", ++occurrences_["DLE"]) : nullptr;
    if (fault == nullptr) fault = faultFor("DL", dlOccurrence);
    if (applyFault(fault, now)) return;
    // Only an acknowledged record is kept.
    areas_[area_].push_back(std::move(record));
    const std::string ack =
        area_ + "A" + (fault && fault->action == FaultAction::Garble ? "#" : "");
    // The last record's acknowledgement waits programDelayMs while the area is programmed.
    answer(ack, now, last ? opt_.programDelayMs : -1);
}

std::string Instrument::reportJson() const {
    std::ostringstream o;
    o << "{\n  \"commands\": [";
    for (std::size_t i = 0; i < log_.size(); ++i) {
        // Logged commands can hold bytes above 0x7F, so they are converted from Latin-1 before
        // going into JSON.
        o << (i ? ",\n" : "\n") << "    {\"command\": " << JsonString(Latin1ToUtf8(log_[i].command))
          << ", \"settings\": " << JsonString(log_[i].settings) << ", \"ms\": " << log_[i].atMs
          << "}";
    }
    o << "\n  ],\n  \"records\": {";
    bool first = true;
    for (const auto& [area, recs] : areas_) {
        o << (first ? "" : ", ") << JsonString(area) << ": " << recs.size();
        first = false;
    }
    // With no window ever opened, start and end are both -1 and the length reads 0.
    o << "},\n  \"restarts\": " << restartsSent_
      << ",\n  \"revision\": " << JsonString(Latin1ToUtf8(revision_))
      << ",\n  \"confirmed\": " << (confirmed_ ? "true" : "false")
      << ",\n  \"transfer\": {\"ms\": " << (window_.endMs - window_.startMs)
      << ", \"bytes_in\": " << window_.bytesIn << ", \"bytes_out\": " << window_.bytesOut
      << ", \"delays_ms\": " << window_.delaysMs << "}\n}\n";
    return o.str();
}

}  // namespace zx917
