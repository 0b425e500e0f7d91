// What recording a download costs, its row hashed and chained: a fresh service record per attempt,
// as each program run opens it, with the hash of the download file; once on a new record and once
// on a record of many attempts. Prints "new_ms full_ms attempts".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "history/service_record.h"
#include "crypto/digests.h"

namespace {

using Clock = std::chrono::steady_clock;

// One attempt as a front end records it: written at its start, brought up to date twice.
double recordOne(const std::string& path, const std::string& file) {
    const auto t0 = Clock::now();
    zx917::ServiceRecord record(
        path, [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); });
    zx917::Attempt a;
    a.started = "2026-12-06T10:00:00Z";
    a.frontEnd = "command line";
    a.programVersion = "2.1.0.0";
    a.identity = "Quorvex,ZX917,SN0001234567,FW----------A.01.02";
    a.filePath = file;
    a.fileSha256 = zx917::Sha256OfFile(file).value_or("");
    a.id = record.start(a);
    a.recordsSent = 7400;
    record.update(a);
    a.ended = "2026-12-06T10:01:10Z";
    a.outcome = zx917::kOutcomeSuccess;
    record.update(a);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zx917-history-bench DIR FILE ATTEMPTS\n");
        return 2;
    }
    const std::string dir = argv[1], file = argv[2];
    const int attempts = std::atoi(argv[3]);
    const double fresh = recordOne(dir + "/new.sqlite", file);
    const std::string full = dir + "/full.sqlite";
    for (int i = 0; i < attempts; ++i) recordOne(full, file);
    double best = 1e9;  // the machine's other work only adds: the least of a few runs
    for (int i = 0; i < 5; ++i) best = std::min(best, recordOne(full, file));
    std::printf("%.2f %.2f %d\n", fresh, best, attempts + 5);
    return 0;
}
