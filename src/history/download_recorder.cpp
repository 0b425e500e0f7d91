#include "history/download_recorder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "app/identity.h"
#include "crypto/digests.h"

namespace zx917 {

namespace {

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
    return text;
}

std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name)
        return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string hostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// A revision field as shown: without the padding of its fixed width.
std::string revision(const Rev7& r) {
    std::string s = r.str();
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string bootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// "P2=0 P3=1 P4=0 P1=0": this attempt's counts by memory area.
std::string byArea(const std::array<int32_t, 4>& now, const std::array<int32_t, 4>& before) {
    std::string out;
    for (std::size_t i = 0; i < kAreas.size(); ++i) {
        out += (i ? " " : "") + std::string(kAreas[i].dataAnswer).substr(0, 2) + "=" +
               std::to_string(now[i] - before[i]);
    }
    return out;
}

std::string terminatorName(const std::string& t) {
    return t == "\n" ? "LF" : t == "\r" ? "CR" : t == "\r\n" ? "CR+LF" : "?";
}

}  // namespace

std::string OutcomeOf(bool confirmed, const LineLog& line) {
    if (confirmed) return kOutcomeSuccess;
    if (line.portLost) return kOutcomePortLost;
    if (line.abortedByInstrument) return kOutcomeAborted;
    return kOutcomeFailed;
}

DownloadRecorder::DownloadRecorder(RecorderParts parts)
    : p_(std::move(parts)),
      user_(userName()),
      host_(hostName()),
      record_(p_.historyPath.empty() ? DefaultHistoryPath() : p_.historyPath, p_.warn,
              ServiceRecord::Options{.busyTimeoutMs = p_.busyTimeoutMs,
                                     .fileSystemType = p_.fileSystemType,
                                     .note = p_.note}) {
    if (!p_.adapterOf) {
        p_.adapterOf = [](const std::string& device) {
            const RealMachine machine;
            return AdapterOf(machine.realPath(device), machine);
        };
    }
}

void DownloadRecorder::begin() {
    attempt_ = Attempt{};
    attempt_.started = utcNow();
    attempt_.frontEnd = p_.frontEnd;
    attempt_.programVersion = kVersion;
    attempt_.user = user_;
    attempt_.host = host_;
    attempt_.operatorName = p_.operatorName;
    attempt_.traceFile = p_.traceFile;
    attempt_.pid = ::getpid();
    attempt_.bootId = bootId();
    // The line's counts and the confirmation are this attempt's own.
    p_.engine.lineLog().confirmedRevision.clear();
    p_.engine.lineLog().failure.clear();
    atBegin_ = p_.engine.lineLog();
    began_ = std::chrono::steady_clock::now();
    gather();
    attempt_.id = record_.start(attempt_);
    inProgress_ = true;
}

void DownloadRecorder::gather() {
    const AppState& app = p_.app;
    const LineLog& line = p_.engine.lineLog();
    if (const std::string device = p_.port.device(); !device.empty() && device != attempt_.port) {
        attempt_.port = device;
        const Adapter a = p_.adapterOf(device).value_or(Adapter{});
        attempt_.usbVendor = a.vendorId;
        attempt_.usbProduct = a.productId;
        attempt_.usbSerial = a.serial;
        attempt_.driver = a.driver;
        attempt_.byId = a.byId;
    }
    attempt_.lineSettings = app.PortSettings + (app.PortHandshaking == 1 ? " Xon/Xoff" : "") + " " +
                            terminatorName(app.Terminator);
    attempt_.identity = line.identity;
    attempt_.revisionBefore = revision(app.CurrentRevision);
    attempt_.revisionConfirmed = line.confirmedRevision;
    attempt_.recordsSent = line.recordsSent - atBegin_.recordsSent;
    attempt_.resends = line.resends - atBegin_.resends;
    attempt_.restarts = line.restarts - atBegin_.restarts;
    // The round trips of this attempt's records: the median and the worst.
    std::vector<int32_t> rtts(line.recordRtts.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(
                                      atBegin_.recordRtts.size(), line.recordRtts.size())),
                              line.recordRtts.end());
    if (!rtts.empty()) {
        std::nth_element(rtts.begin(), rtts.begin() + static_cast<std::ptrdiff_t>(rtts.size() / 2),
                         rtts.end());
        attempt_.rttMedianMs = rtts[rtts.size() / 2];
        attempt_.rttWorstMs = *std::max_element(rtts.begin(), rtts.end());
    }
    attempt_.resendsByArea = byArea(line.resendsByArea, atBegin_.resendsByArea);
    attempt_.restartsByArea = byArea(line.restartsByArea, atBegin_.restartsByArea);
    const std::string& settings = app.PortSettings;
    attempt_.parityAtEnd = settings.size() >= 5 ? settings.substr(settings.size() - 5, 1) : "";
    attempt_.reason = line.failure;
}

void DownloadRecorder::setFile(const std::string& name, const std::string& path,
                               const std::string& announced, const FileBytes& bytes,
                               const std::string& signature, const std::string& keyId) {
    attempt_.revisionAnnounced = announced;
    attempt_.fileName = name;
    attempt_.filePath = path;
    attempt_.fileSize = static_cast<int64_t>(bytes.size());
    attempt_.fileSha256 = Sha256Hex(bytes);
    attempt_.signature = signature;
    attempt_.signatureKeyId = keyId;
}

void DownloadRecorder::update() {
    // A row that could not be written at the start waits for the end: one more try then, and
    // no wait on the way.
    if (!inProgress_ || attempt_.id == 0) return;
    gather();
    record_.update(attempt_);
}

void DownloadRecorder::end(const std::string& outcome) {
    if (!inProgress_) return;
    gather();
    attempt_.outcome = outcome;
    attempt_.ended = utcNow();
    attempt_.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - began_)
                              .count();
    if (attempt_.id == 0) {
        // The row could not be written at the start (another writer held the file, say): the
        // whole attempt goes in now, if it can.
        attempt_.id = record_.retry(attempt_);
    } else {
        record_.update(attempt_);
    }
    inProgress_ = false;
    if (p_.ended) p_.ended();
}

}  // namespace zx917
