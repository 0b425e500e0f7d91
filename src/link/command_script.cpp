#include "link/command_script.h"

namespace zx917 {

namespace {

struct Row {
    int8_t stage;
    int8_t step;
    const char* command;
    const char* answer;
    StepKind kind;
    LineEnd end;
    int16_t resends;
    int16_t timeout;  // seconds
    bool firstSendOnly;
    AnswerCheck check;
};

using K = StepKind;
using E = LineEnd;
using C = AnswerCheck;

// The dialogue. The resend and give-up times follow from the time-out T: a resend after about
// T + 2 s, the give-up after the last resend's T + 2 s.
// clang-format off
constexpr Row kScript[] = {
//  stage step command                 answer            kind              line end      resends T    first  check
    {0, 0, "*CLS",                     "",               K::FirstSendText, E::LF,         0,   10, true,  C::Prefix},
    {0, 1, "DISPlay:CONFigure",        "",               K::FirstSendText, E::LF,         0,   10, true,  C::Prefix},
    {0, 2, "SYSTem:ERRor?",            "*,\"",           K::Query,         E::Terminator, 2,    1, true,  C::ErrorQueue},
    {0, 3, "*IDN?",                    "Quorvex",        K::Query,         E::Terminator, 2,    5, true,  C::Identity},
    {1, 0, "*IDN?",                    "Quorvex",        K::Query,         E::Terminator, 2,    5, true,  C::Identity},
    {2, 0, "MAINTENANCE:DOWNLOAD",     "DOWNLOAD READY", K::EnterDownload, E::LF,         1,   25, true,  C::Prefix},
    {2, 1, "REVD",                     "REV",            K::Revision,      E::LF,         2,    3, true,  C::Revision},
    {3, 0, "REVD",                     "REV",            K::Revision,      E::LF,         2,    3, true,  C::Revision},
    {3, 1, "OPEN",                     "OPEN",           K::Text,          E::LF,         2,  320, true,  C::Prefix},
    // Stages 4 to 7: one per memory area, made from kAreas below.
    {8, 0, "CLOSE",                    "CLOSE",          K::Text,          E::LF,         2,    3, true,  C::Prefix},
    {8, 1, "REVC",                     "REV",            K::Revision,      E::LF,         2,    3, true,  C::NewRevision},
    {8, 2, "REBOOT",                   "REBOOT",         K::Reboot,        E::LF,         1,    3, true,  C::Prefix},
};
// clang-format on

// The steps of one memory area. Steps 1, 3, 5 and 7 stay empty: each ends a run after the step
// before it, so that the transfer decides what comes next.
void area(CommandScript& s, const Area& a) {
    auto& stage = s[a.stage];
    // clang-format off
    stage[kStepSelect]      = {a.select, a.select,     K::FirstSendText, E::LF,   0,  5,                  true,  C::Prefix};
    stage[kStepFirstRecord] = {"DLS",    a.dataAnswer, K::Record,        E::None, 2, 40,                  true,  C::Area};
    stage[kStepRecord]      = {"DL",     a.dataAnswer, K::Record,        E::None, 2,  5,                  true,  C::Area};
    stage[kStepLastRecord]  = {"DLE",    a.dataAnswer, K::LastRecord,    E::None, 2,  a.lastRecordTimeout, true, C::Area};
    stage[kStepEndArea]     = {"EP",     a.endAnswer,  K::EndArea,       E::None, 0,  5,                  false, C::EraseRefusal};
    // clang-format on
}

}  // namespace

void InitCommandScript(CommandScript& script) {
    for (auto& stage : script) stage.fill(ScriptEntry{});
    for (const Row& r : kScript) {
        script[r.stage][r.step] = ScriptEntry{r.command, r.answer,  r.kind,          r.end,
                                              r.resends, r.timeout, r.firstSendOnly, r.check};
    }
    for (const Area& a : kAreas) area(script, a);
}

}  // namespace zx917
