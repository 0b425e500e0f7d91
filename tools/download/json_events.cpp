/*
 * Writes the machine-readable event stream. send renders each field by the variant alternative it
 * holds: strings escaped through JsonString, an Object inserted verbatim, and a null pointer as
 * null. It then flushes the line so a reader sees each event at once. progress throttles itself to
 * one event per 100 ms through lastProgress_, and signature builds the nested object a send can
 * carry. Nothing is written while the stream is off.
 */
#include "download/json_events.h"

#include <iostream>

#include "text/text_codec.h"

namespace zx917 {

namespace {
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
}  // namespace

void JsonEvents::send(RunEvent event, std::initializer_list<Field> fields) {
    if (!on_) return;
    std::string line = "{\"event\": " + JsonString(NameOf(kRunEvents, event));
    for (const auto& [name, value] : fields) {
        line += ", " + JsonString(name) + ": ";
        if (const auto* s = std::get_if<std::string>(&value)) {
            line += JsonString(*s);
        } else if (const auto* i = std::get_if<int64_t>(&value)) {
            line += std::to_string(*i);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            line += *b ? "true" : "false";
        } else if (const auto* o = std::get_if<Object>(&value)) {
            line += o->json;
        } else {
            line += "null";
        }
    }
    std::cout << line << "}" << std::endl;
}

JsonEvents::Object JsonEvents::signature(const SignatureCheck& s) {
    return {"{\"state\": " + JsonString(s.stateWord()) + ", \"key_id\": " + JsonString(s.keyId) +
            ", \"key_name\": " + JsonString(ValidUtf8(s.keyName)) +
            ", \"trusted_comment\": " + JsonString(ValidUtf8(s.trustedComment)) + "}"};
}

void JsonEvents::progress(int64_t records, int64_t bytes, int64_t total,
                          const std::string& remaining, bool force) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    // The default-constructed time point lets the first call through; a forced event also resets
    // the interval for the next one.
    if (!force && now - lastProgress_ < kProgressEvery) return;
    lastProgress_ = now;
    send(RunEvent::Progress,
         {{"records", records}, {"bytes", bytes}, {"total", total}, {"remaining", remaining}});
}

}  // namespace zx917
