// The protocol engine in simulated time: every command on the line as it should go out, the
// answers and their checks, resends and give-ups, abort and restart requests, DSR, a failing
// port, and every way a run ends.
#include <gtest/gtest.h>

#include "common/download_files.h"
#include "support/sim_world.h"

namespace zx917 {
namespace {

using test::SimWorld;

const std::vector<uint8_t> kRecord = {0x00, 0x08, 0x3A, 0x02, 0x00, 0x10, 0x00, 0xAA, 0xBB, 0x99};
const std::vector<uint8_t> kEndRecord = {0x00, 0x06, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};
const std::string kIdentity = "Quorvex,ZX917,SN0001234567,FW----------A.01.02";  // 46


TEST(Engine_Framing, EveryCommandGoesOutAsItShould) {
    for (const std::string term : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(term.size() == 2 ? "CRLF" : term == "\r" ? "CR" : "LF");
        SimWorld w;
        w.app.Terminator = term;
        w.engine.announce(Rev7("X.XX.XX"));
        for (const auto& [stage, step] : std::vector<std::pair<int16_t, int16_t>>{{0, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 6}, {4, 8}, {8, 0}}) {
            if (stage == 3) w.engine.announce(Rev7("B.1"));  // padded with blanks on the line
            if (step == 6) w.engine.holdRecord(kEndRecord);
            w.engine.RunStage(stage, step);
            ASSERT_TRUE(w.app.StepResult) << stage << "," << step;
        }
        EXPECT_EQ(std::make_tuple(w.app.CurrentRevision.str(), w.app.AmpsSectionFlag), std::make_tuple(std::string("A.01.02"), std::string("1")));
        std::vector<std::string> sent;
        for (const auto& s : w.port.sent) sent.push_back(s.text());
        const std::vector<std::string> want = {
            "*CLS\n", "DISPlay:CONFigure\n", "SYSTem:ERRor?" + term, "*IDN?" + term, "MAINTENANCE:DOWNLOAD\n",
            "REVD X.XX.XX\n\n", "REVD B.1    \n\n", "OPEN\n", "SP2\n", std::string("\x00\x06:\x00\x00\x00\x01\xFF", 8),
            std::string(2, '\0'), "CLOSE\n", "REVC B.1    \n\n", "REBOOT\n"};
        EXPECT_EQ(sent, want);
        // Identification at the user's settings, everything after the switch at 38400 8E1.
        for (std::size_t i = 0; i < w.port.sent.size(); ++i) {
            EXPECT_EQ(std::make_tuple(w.port.sent[i].settings, w.port.sent[i].handshaking),
                      i >= 5 ? std::make_tuple(std::string("38400,E,8,1"), int16_t{3}) : std::make_tuple(std::string("9600,n,8,1"), int16_t{0})) << i;
        }
        EXPECT_TRUE(w.instrument->confirmed());
    }
}

TEST(Engine_Framing, RebootWaitEndsAtTheFirstEvent) {
    SimWorld w;
    w.engine.announce(Rev7("A.02.00"));
    w.engine.RunStage(2, 0);
    w.engine.RunStage(3, 0);
    ASSERT_TRUE(w.app.StepResult);
    std::tie(w.app.ScriptStage, w.app.ScriptStep) = std::make_pair(8, 2);
    const int64_t start = w.clock.now();
    w.port.inject("noise\r\n", 3000);  // any event ends the wait
    w.engine.RunCurrentStep();
    ASSERT_EQ(w.sendsOf("REBOOT").size(), 1u);
    EXPECT_EQ(w.sendsOf("REBOOT")[0].atMs - start, 3000);
}

// Arms the step as a run reaches it: the record and revision it sends, its first send.
void start(SimWorld& w, int16_t stage, int16_t step) {
    w.engine.announce(Rev7("B.02.10"));
    w.engine.holdRecord(step == 6 ? kEndRecord : kRecord);
    std::tie(w.app.ScriptStage, w.app.ScriptStep) = std::make_pair(stage, step);
    w.engine.SendStep();
}

void runUntil(SimWorld& w, int64_t ms) {
    while (w.clock.nextAt() <= ms) w.pump.processNextEvent();
}

TEST(Engine_Reception, AnswerLinesAndTheirChecks) {
    enum Outcome { Accepted, Succeeded, Failed, Refused, Ignored };
    const std::tuple<const char*, int16_t, int16_t, std::string, Outcome> cases[] = {
        {"ready with CR LF", 2, 0, "DOWNLOAD READY\r\n", Accepted},
        {"ready with LF CR and blank lines", 2, 0, "\n\nDOWNLOAD READY\n\r", Accepted},
        {"ready with a tab", 2, 0, "DOWNLOAD\t READY\r\n", Accepted},
        {"ready in lower case", 2, 0, "download ready\r\n", Ignored},
        {"ready with control characters", 2, 0, "\x01" "DOWNLOAD READY\x07\r\n", Accepted},
        {"P2A", 4, 4, "P2A\r\n", Succeeded}, {"P2A with prefix", 4, 4, "xP2A\r\n", Ignored},
        {"P2A with suffix", 4, 4, "P2AX\r\n", Refused}, {"P1A in area 2", 4, 4, "P1A\r\n", Ignored},
        {"identity of 46", 1, 0, kIdentity + "\r\n", Succeeded},
        {"identity of 45", 1, 0, kIdentity.substr(0, 45) + "\r\n", Refused},
        {"identity of 47", 1, 0, kIdentity + "X\r\n", Refused},
        {"identity of another maker", 1, 0, "Acme" + kIdentity.substr(4) + "\r\n", Ignored},
        {"error queue 0", 0, 2, "0,\"No error\"\r\n", Accepted},
        {"error queue +0", 0, 2, "+0,\"No error\"\r\n", Failed},
        {"error queue -", 0, 2, "-100,\"Command error\"\r\n", Failed},
        {"error queue without quote", 0, 2, "0,No error\r\n", Ignored},
        {"REV of 14", 3, 0, "REV A.01.02 10\r\n", Accepted}, {"REV of 13", 3, 0, "REV A.01.02 1\r\n", Refused},
        {"erase answer", 4, 8, "EP2\r\n", Succeeded}, {"erase answer with more", 4, 8, "EP2 OK\r\n", Succeeded},
        {"erase refused", 4, 8, "EP2N\r\n", Refused},
        {"REVC same revision", 8, 1, "REV B.02.10 10\r\n", Accepted},
        {"REVC other revision", 8, 1, "REV B.02.11 10\r\n", Refused},
    };
    for (const auto& [name, stage, step, line, outcome] : cases) {
        SCOPED_TRACE(name);
        SimWorld w({}, false);
        start(w, stage, step);
        const int16_t armedStep = w.app.ScriptStep;
        w.app.ElapsedTicks = 1;
        // A refused line must turn a previous success into False, not only restart the count.
        w.app.StepResult = outcome == Failed || outcome == Refused;
        w.port.inject(line, 100);
        runUntil(w, 999);
        if (outcome == Accepted) {
            EXPECT_TRUE(w.app.ScriptStep > armedStep && w.app.ScriptStep < kNoRun && w.app.StepResult);
        } else if (outcome == Succeeded || outcome == Failed) {
            EXPECT_EQ(std::make_tuple(w.app.ScriptStep, w.app.StepResult, w.retry.enabled()),
                      std::make_tuple(int16_t{kNoRun}, outcome == Succeeded, false));
        } else {  // the step waits on; a refusal restarts its count and fails its result
            EXPECT_EQ(std::make_tuple(w.app.ScriptStep, w.app.ElapsedTicks, w.retry.enabled()),
                      std::make_tuple(armedStep, outcome == Refused ? 0 : 1, true));
            EXPECT_TRUE(outcome == Ignored || !w.app.StepResult);
        }
    }
}

TEST(Engine_Reception, TwoLinesInOneBurstAreBothHandled) {
    SimWorld w({}, false);
    start(w, 8, 0);
    w.port.inject("CLOSE\r\nREV B.02.10 10\r\n", 100);
    runUntil(w, 100);  // the first tick comes later
    EXPECT_EQ(w.app.ScriptStep, 2);  // both answers taken: REBOOT's wait is next
}


TEST(Engine_Resends, EveryStepKindResendsAndGivesUpOnTime) {
    const std::tuple<const char*, int16_t, int16_t, std::vector<int64_t>, int64_t> cases[] = {
        // the step, its sends and its give-up in ms
        {"SYSTem:ERRor?", 0, 2, {0, 3000, 6000}, 9000}, {"*IDN?", 1, 0, {0, 7000, 14000}, 21000},
        {"MAINTENANCE:DOWNLOAD", 2, 0, {0, 27000}, 54000}, {"REVD", 3, 0, {0, 5000, 10000}, 15000},
        {"OPEN", 3, 1, {0, 322000, 644000}, 966000}, {"SP2", 4, 0, {0}, 7000},
        {"DLS", 4, 2, {0, 42000, 84000}, 126000}, {"DL", 4, 4, {0, 7000, 14000}, 21000},
        {"DLE stage 4", 4, 6, {0, 42000, 84000}, 126000}, {"DLE stage 5", 5, 6, {0, 322000, 644000}, 966000},
        {"DLE stage 6", 6, 6, {0, 322000, 644000}, 966000}, {"DLE stage 7", 7, 6, {0, 307000, 614000}, 921000},
        {"EP", 7, 8, {0}, 7000}, {"SP1", 7, 0, {0}, 7000}, {"CLOSE", 8, 0, {0, 5000, 10000}, 15000},
        {"REVC", 8, 1, {0, 5000, 10000}, 15000}, {"REBOOT after its 40 s wait", 8, 2, {40000, 45000}, 50000},
    };
    for (const auto& [name, stage, step, sendsMs, giveUpMs] : cases) {
        SCOPED_TRACE(name);
        SimWorld w({}, false);
        w.app.StepResult = true;
        start(w, stage, step);
        w.engine.WaitForRunEnd();
        std::vector<int64_t> times;
        for (const auto& s : w.port.sent) times.push_back(s.atMs);
        EXPECT_EQ(times, sendsMs);
        EXPECT_EQ(std::make_tuple(w.clock.now(), w.app.StepResult, w.app.ScriptStep, w.retry.enabled()),
                  std::make_tuple(giveUpMs, false, int16_t{kNoRun}, false));
        // Every resend repeats the first send byte for byte.
        for (const auto& s : w.port.sent) EXPECT_EQ(s.bytes, w.port.sent.front().bytes);
    }
}

TEST(Engine_Resends, MaintenanceResendFlipsParity) {
    for (const auto& [user, resendAt] : std::vector<std::pair<std::string, std::string>>{
             {"9600,e,8,1", "9600,O,8,1"}, {"9600,o,8,1", "9600,E,8,1"}, {"19200,n,8,1", "19200,n,8,1"}}) {
        SCOPED_TRACE(user);
        SimWorld w({}, false);
        w.port.setPortOpen(false), w.port.setSettings(user), w.port.setHandshaking(1), w.port.setPortOpen(true);
        w.engine.RunStage(2, 0);
        ASSERT_EQ(w.port.sent.size(), 2u);
        EXPECT_EQ(w.port.sent[0].settings, user);
        EXPECT_EQ(std::make_tuple(w.port.sent[1].settings, w.port.sent[1].handshaking, w.port.sent[1].text()),
                  std::make_tuple(resendAt, int16_t{1}, std::string("MAINTENANCE:DOWNLOAD\n")));
        // After each send the line goes to the download speed; nobody answered the flipped
        // parity, so the settings kept for the way back are the user's.
        EXPECT_EQ(std::make_tuple(w.port.settings(), w.port.handshaking(), w.app.PortSettings),
                  std::make_tuple(std::string("38400,E,8,1"), int16_t{3}, user));
    }
}

TEST(Engine_Restart, GrantedTwiceInAnAreaElseAbortOrIgnored) {
    enum R { Restart, Abort, Ignore };
    const std::tuple<int16_t, int16_t, std::string, int16_t, R> cases[] = {
        // the step, the line, restarts granted before, the outcome
        {4, 4, "RESTART:P2", 0, Restart}, {4, 4, "RESTART:P2", 1, Restart}, {4, 4, "RESTART:P2", 2, Abort},
        {4, 0, "RESTART:P2", 0, Ignore},  {5, 4, "RESTART:P2", 0, Ignore},  {5, 6, "RESTART:P3", 0, Restart},
        {6, 4, "RESTART:P4", 0, Restart}, {7, 8, "RESTART:P1", 0, Restart}, {4, 4, "RESTART:P2x", 0, Ignore},
        {3, 1, "RESTART:", 0, Abort},     {1, 0, "RESTART:", 0, Ignore},    {0, 2, "RESTART:*,", 0, Abort},
        {8, 1, "RESTART:RE", 0, Abort},   {8, 1, "RESTART:P2", 0, Ignore},
    };
    for (const auto& [stage, step, line, grantedBefore, outcome] : cases) {
        SCOPED_TRACE(std::to_string(stage) + "," + std::to_string(step) + " " + line);
        SimWorld w({}, false);
        w.app.RestartCount = grantedBefore;
        start(w, stage, step);
        const int16_t armed = w.app.ScriptStep, maxResends = w.app.MaxResends;
        w.app.StepResult = true;
        w.port.inject(line + "\r\n", 500);
        runUntil(w, 500);
        EXPECT_EQ(w.app.RestartRequested, outcome == Restart);
        EXPECT_EQ(w.app.ScriptStep, outcome == Ignore ? armed : int16_t{kNoRun});
        EXPECT_TRUE(outcome != Abort || !w.app.StepResult);
        if (outcome == Restart) {  // granted: echoed, counted, one more resend allowed
            EXPECT_EQ(std::make_tuple(w.app.RestartCount, w.app.MaxResends, w.app.StepResult, w.retry.enabled()),
                      std::make_tuple(int16_t(grantedBefore + 1), int16_t(maxResends + 1), true, true));
            EXPECT_EQ(w.port.sent.back().text(), "\r\n" + line + "\r\n");
        }
    }
}

// A restart request while the peer holds the line stopped: the output never drains, so the
// drain must end with the run (its give-up), not turn the event loop for ever.
TEST(Engine_Restart, DrainEndsWithTheRunOnAHeldLine) {
    SimWorld w({}, false);
    start(w, 4, 4);  // a record on its way
    w.port.lineHeld = true;
    w.port.inject("RESTART:P2\r\n", 1);
    w.app.StepResult = true;
    w.engine.WaitForRunEnd();
    EXPECT_EQ(std::make_tuple(w.app.StepResult, w.app.RestartRequested, w.retry.enabled()), std::make_tuple(false, false, false));
    EXPECT_EQ(w.clock.now(), 21000);  // the record's own give-up
}

// While the DSR recovery waits with the port closed, a resend falling due must not fail the run:
// the instrument restarting after "REBOOT" is the download's success.
TEST(Engine_Dsr, ResendFallingDueDuringTheRecoveryChangesNothing) {
    for (const int64_t riseMs : {4200, 4500, 4900}) {  // REBOOT's resend is due 5 s after it
        SCOPED_TRACE(riseMs);
        SimWorld w({}, false);
        start(w, 8, 2);
        const int64_t rebootAt = w.clock.now();
        w.app.StepResult = true;  // REVC confirmed the new revision
        w.port.raiseDsr(riseMs);
        w.engine.WaitForRunEnd();
        EXPECT_EQ(std::make_tuple(w.app.StepResult, w.port.sent.size(), w.port.portOpen(), w.retry.enabled()),
                  std::make_tuple(true, std::size_t{1}, true, false));  // REBOOT once, no resend
        EXPECT_LE(w.clock.now(), rebootAt + riseMs + 1000);
    }
}

TEST(Engine_Timer1, ProgressStopsAtTheLargestCount) {
    SimWorld w({}, false);
    w.app.ProgressCount = 2147483600;
    for (int i = 0; i < 2; ++i) w.engine.Timer1_Timer();
    EXPECT_EQ(w.app.ProgressCount, 2147483647);
}

// Every way a run ends, in several states: the fields it leaves, the line's log, the port
// reopened after a DSR rise within the wait's tick, and a next run that starts clean.
TEST(Engine_RunEnd, EachEndLeavesTheFieldsItShouldAndTheNextRunStartsClean) {
    struct Case {
        const char* name;
        int16_t stage, step;
        std::function<void(SimWorld&)> act;  // what ends the run, scheduled on the clock
        bool before, after;                  // StepResult before and after
        bool retryOn, restartRequested, aborted, portLost;
        int64_t endMs;  // when the run ends; -1: not checked
    };
    const auto abort = [](SimWorld& w) { w.port.inject("\r\nstop: ABORT requested\r\n", 100); };
    const auto dsr = [](SimWorld& w) { w.port.raiseDsr(500); };
    const Case cases[] = {
        {"answered", 1, 0, [](SimWorld& w) { w.port.inject("\r\n" + kIdentity + "\r\n", 100); }, true, true, false, false, false, false, -1},
        {"the error queue refuses", 0, 2, [](SimWorld& w) { w.port.inject("\r\n-100,\"Command error\"\r\n", 100); }, true, false, false, false, false, false, -1},
        {"given up", 3, 0, [](SimWorld&) {}, true, false, false, false, false, false, 15000},
        {"aborted in the error query", 0, 2, abort, true, false, false, false, true, false, 100},
        {"aborted in the identity", 1, 0, abort, true, false, false, false, true, false, 100},
        {"aborted in the download mode", 2, 0, abort, true, false, false, false, true, false, 100},
        {"aborted at OPEN", 3, 1, abort, true, false, false, false, true, false, 100},
        {"aborted in a record", 4, 4, abort, true, false, false, false, true, false, 100},
        {"aborted at a last record", 5, 6, abort, true, false, false, false, true, false, 100},
        {"aborted at the erase", 7, 8, abort, true, false, false, false, true, false, 100},
        {"aborted at REVC", 8, 1, abort, true, false, false, false, true, false, 100},
        {"a restart granted", 4, 4, [](SimWorld& w) { w.port.inject("\r\nRESTART:P2\r\n", 100); }, true, true, true, true, false, false, -1},
        {"DSR at REBOOT after a good REVC", 8, 2, dsr, true, true, false, false, false, false, -1},
        {"DSR at REBOOT after a refused REVC", 8, 2, dsr, false, false, false, false, false, false, -1},
        {"DSR in a record", 4, 4, dsr, true, false, false, false, false, false, -1},
        {"DSR at OPEN", 3, 1, dsr, true, false, false, false, false, false, -1},
        {"the port fails", 4, 4, [](SimWorld& w) { w.port.vanish(100); }, true, false, false, false, false, true, 100},
        {"the program fails it", 4, 4, [](SimWorld& w) { w.clock.at(100, [&w] { w.engine.FailRun("file unreadable"); }); }, true, false, false, false, false, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld w({}, false);
        w.app.StepResult = c.before;
        start(w, c.stage, c.step);  // REBOOT goes out after its 40 s wait
        const int64_t from = w.clock.now();
        // A line begun and not ended, as a run may leave one in the middle.
        w.port.inject("noise\r\nREV B.0", 50);
        c.act(w);
        w.engine.WaitForRunEnd();
        EXPECT_EQ(std::make_tuple(w.app.ScriptStep, w.app.StepResult, w.retry.enabled(), w.app.RestartRequested),
                  std::make_tuple(int16_t{kNoRun}, c.after, c.retryOn, c.restartRequested));
        EXPECT_EQ(std::make_tuple(w.engine.lineLog().abortedByInstrument, w.engine.lineLog().portLost), std::make_tuple(c.aborted, c.portLost));
        EXPECT_EQ(std::make_tuple(w.app.LineBuffer, w.app.LastCommand, w.app.ElapsedTicks, w.app.SpeedSwitchPending),
                  std::make_tuple(std::string(), std::string(), int16_t{0}, int16_t{0}));
        EXPECT_TRUE(c.endMs < 0 || w.clock.now() - from == c.endMs) << w.clock.now() - from;
        if (std::string_view(c.name).starts_with("DSR")) {  // closed, and opened again at the wait's next tick
            EXPECT_TRUE(w.port.portOpen());
            EXPECT_TRUE(w.clock.now() > from + 500 && w.clock.now() <= from + 1500) << w.clock.now() - from;
        }
        if (c.portLost) continue;  // the port is gone: no next run on it

        // The next run: "*IDN?" goes out once, as the first thing, is resent at 7 and 14 s and
        // given up at 21 s, with nothing of the run before acting on it.
        w.retry.setEnabled(false);
        const auto sentBefore = w.port.sent.size();
        const int64_t next = w.clock.now();
        w.app.StepResult = true;
        w.engine.RunStage(kStageIdnOnly, 0);
        EXPECT_FALSE(w.app.StepResult);
        EXPECT_EQ(w.clock.now() - next, 21000);
        ASSERT_EQ(w.port.sent.size() - sentBefore, 3u);
        for (auto i = sentBefore; i < w.port.sent.size(); ++i) EXPECT_EQ(w.port.sent[i].text(), "*IDN?\r\n");
        EXPECT_EQ(w.port.sent[sentBefore].atMs - next, 0);
    }
    // Between runs an abort changes nothing but the result; a write that fails ends the run at once.
    SimWorld idle({}, false);
    idle.app.StepResult = true;
    idle.port.inject("ABORT\r\n", 500);
    runUntil(idle, 500);
    EXPECT_EQ(std::make_tuple(idle.app.ScriptStep, idle.app.StepResult, idle.port.sent.size()), std::make_tuple(int16_t{kNoRun}, false, std::size_t{0}));
    idle.port.failWrites = true;
    idle.app.StepResult = true;
    idle.engine.RunStage(3, 1);
    EXPECT_EQ(std::make_tuple(idle.app.StepResult, idle.clock.now(), idle.retry.enabled()), std::make_tuple(false, int64_t{500}, false));
}

// An answer line, with noise before it, split into two reads at every position, with each line
// end: it is matched exactly once, and only when it is complete.
TEST(Engine_Reception, AnswersSplitAtEveryPositionWithEveryLineEnd) {
    // revision: the current revision the answer leaves; empty: none
    struct Case { const char* name; int16_t stage, step; std::string answer; std::string revision; };
    const Case cases[] = {
        {"identity", 1, 0, kIdentity, "A.01.02"},
        {"revision", 2, 1, "REV A.03.04 1 ", "A.03.04"},
        {"area acknowledgement", 4, 4, "P2A", ""},
        {"the error queue", 0, 2, "0,\"No error\"", ""},
    };
    for (const Case& c : cases) {
        for (const std::string end : {"\r\n", "\r", "\n", "\n\r"}) {
            const std::string text = "\x01noise\t\r\n" + c.answer + end;
            for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut) + ", end " +
                             std::to_string(end.size()));
                SimWorld w({}, false);
                start(w, c.stage, c.step);
                const int16_t step = w.app.ScriptStep;
                w.port.inject(text.substr(0, cut), 100);
                w.port.inject(text.substr(cut), 200);
                // Not before the line is complete: the first part ends before the line end.
                runUntil(w, 100);
                const bool completeAt100 = cut >= text.size() - end.size() + 1;
                EXPECT_EQ(w.app.ScriptStep != step, completeAt100);
                runUntil(w, 200);
                EXPECT_NE(w.app.ScriptStep, step);  // answered: the step is done
                EXPECT_TRUE(w.app.StepResult);
                EXPECT_TRUE(c.revision.empty() || w.app.CurrentRevision.str() == c.revision) << w.app.CurrentRevision.str();
            }
        }
    }
}

}  // namespace
}  // namespace zx917
