// Machine-readable output: one JSON object per line on standard output, each with its "event"
// (the kinds of run_contract.h); the end carries the outcome and the exit status. A station or
// a script reads this stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

#include "download/run_contract.h"
#include "firmware/signature_check.h"

namespace zx917 {

class JsonEvents {
public:
    struct Object {
        std::string json;  // an object, written as it is
    };
    using Value = std::variant<std::string, int64_t, bool, std::nullptr_t, Object>;
    using Field = std::pair<const char*, Value>;

    explicit JsonEvents(bool on) : on_(on) {}
    bool on() const { return on_; }

    // One line: {"event": name, fields...}.
    void send(RunEvent event, std::initializer_list<Field> fields);
    // A progress event, at most ten a second unless forced.
    void progress(int64_t records, int64_t bytes, int64_t total, const std::string& remaining,
                  bool force = false);

    // {"state", "key_id", "key_name", "trusted_comment"} of a file's signature.
    static Object signature(const SignatureCheck& s);

private:
    bool on_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace zx917
