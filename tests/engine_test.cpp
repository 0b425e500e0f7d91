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
const std::string kIdentity = "Quorvex,ZX917,SN0001234567,FW----------A.01.02";  // 46

std::vector<std::string> texts(const SimWorld& w) {
    std::vector<std::string> out;
    for (const auto& s : w.port.sent) out.push_back(s.text());
    return out;
}

TEST(Engine_Framing, EveryCommandGoesOutAsItShould) {
    for (const std::string term : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(term.size() == 2 ? "CRLF" : term == "\r" ? "CR" : "LF");
        SimWorld w;
        w.app.Terminator = term;
        w.app.NewRevision = "X.XX.XX";
        w.engine.RunStage(0, 0);
        ASSERT_TRUE(w.app.StepResult);
        EXPECT_EQ(w.app.CurrentRevision.str(), "A.01.02");
        w.engine.RunStage(2, 0);
        ASSERT_TRUE(w.app.StepResult);
        EXPECT_EQ(w.app.AmpsSectionFlag, "1");
        w.app.NewRevision = "B.1";  // padded with blanks on the line
        w.engine.RunStage(3, 0);
        ASSERT_TRUE(w.app.StepResult);
        w.engine.RunStage(4, 0);
        ASSERT_TRUE(w.app.StepResult);
        w.app.RecordBytes = {0x00, 0x06, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};
        w.engine.RunStage(4, 6);
        ASSERT_TRUE(w.app.StepResult);
        w.engine.RunStage(4, 8);
        ASSERT_TRUE(w.app.StepResult);
        EXPECT_EQ(w.app.RecordBytes, (std::vector<uint8_t>{0, 0}));
        w.engine.RunStage(8, 0);
        EXPECT_TRUE(w.app.StepResult);
        const std::vector<std::string> want = {
            "*CLS\n", "DISPlay:CONFigure\n", "SYSTem:ERRor?" + term, "*IDN?" + term, "MAINTENANCE:DOWNLOAD\n",
            "REVD X.XX.XX\n\n", "REVD B.1    \n\n", "OPEN\n", "SP2\n", std::string("\x00\x06:\x00\x00\x00\x01\xFF", 8),
            std::string(2, '\0'), "CLOSE\n", "REVC B.1    \n\n", "REBOOT\n"};
        EXPECT_EQ(texts(w), want);
        // Identification at the user's settings, everything after the switch at 38400 8E1.
        for (std::size_t i = 0; i < w.port.sent.size(); ++i) {
            const bool download = i >= 5;
            EXPECT_EQ(w.port.sent[i].settings, download ? "38400,E,8,1" : "9600,n,8,1") << i;
            EXPECT_EQ(w.port.sent[i].handshaking, download ? 3 : 0) << i;
        }
        EXPECT_TRUE(w.instrument->confirmed());
    }
}

TEST(Engine_Framing, RebootWaitEndsAtTheFirstEvent) {
    SimWorld w;
    w.app.NewRevision = "A.02.00";
    w.engine.RunStage(2, 0);
    w.engine.RunStage(3, 0);
    ASSERT_TRUE(w.app.StepResult);
    w.app.ScriptStage = 8;
    w.app.ScriptStep = 2;
    const int64_t start = w.clock.now();
    w.port.inject("noise\r\n", 3000);  // any event ends the wait
    w.engine.RunCurrentStep();
    const auto reboot = w.sendsOf("REBOOT");
    ASSERT_EQ(reboot.size(), 1u);
    EXPECT_EQ(reboot[0].atMs - start, 3000);
}

enum class Outcome { Accepted, Succeeded, Failed, Refused, Ignored };

struct LineCase {
    const char* name;
    int16_t stage;
    int16_t step;
    std::string line;
    Outcome outcome;
};

TEST(Engine_Reception, AnswerLinesAndTheirChecks) {
    using O = Outcome;
    const LineCase cases[] = {
        {"ready with CR LF", 2, 0, "DOWNLOAD READY\r\n", O::Accepted},
        {"ready with LF CR and blank lines", 2, 0, "\n\nDOWNLOAD READY\n\r", O::Accepted},
        {"ready with a tab", 2, 0, "DOWNLOAD\t READY\r\n", O::Accepted},
        {"ready in lower case", 2, 0, "download ready\r\n", O::Ignored},
        {"ready with control characters", 2, 0, "\x01" "DOWNLOAD READY\x07\r\n", O::Accepted},
        {"P2A", 4, 4, "P2A\r\n", O::Succeeded},
        {"P2A with prefix", 4, 4, "xP2A\r\n", O::Ignored},
        {"P2A with suffix", 4, 4, "P2AX\r\n", O::Refused},
        {"P1A in area 2", 4, 4, "P1A\r\n", O::Ignored},
        {"identity of 46", 1, 0, kIdentity + "\r\n", O::Succeeded},
        {"identity of 45", 1, 0, kIdentity.substr(0, 45) + "\r\n", O::Refused},
        {"identity of 47", 1, 0, kIdentity + "X\r\n", O::Refused},
        {"identity of another maker", 1, 0, "Acme" + kIdentity.substr(4) + "\r\n", O::Ignored},
        {"error queue 0", 0, 2, "0,\"No error\"\r\n", O::Accepted},
        {"error queue +0", 0, 2, "+0,\"No error\"\r\n", O::Failed},
        {"error queue -", 0, 2, "-100,\"Command error\"\r\n", O::Failed},
        {"error queue without quote", 0, 2, "0,No error\r\n", O::Ignored},
        {"REV of 14", 3, 0, "REV A.01.02 10\r\n", O::Accepted},
        {"REV of 13", 3, 0, "REV A.01.02 1\r\n", O::Refused},
        {"erase answer", 4, 8, "EP2\r\n", O::Succeeded},
        {"erase answer with more", 4, 8, "EP2 OK\r\n", O::Succeeded},
        {"erase refused", 4, 8, "EP2N\r\n", O::Refused},
        {"REVC same revision", 8, 1, "REV B.02.10 10\r\n", O::Accepted},
        {"REVC other revision", 8, 1, "REV B.02.11 10\r\n", O::Refused},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld w({}, false);
        w.app.NewRevision = "B.02.10";
        w.app.RecordBytes = {0x00, 0x06, 0x3A, 0x01, 0x00, 0x00, 0x00, 0xFF};
        w.app.ScriptStage = c.stage;
        w.app.ScriptStep = c.step;
        w.engine.SendStep();
        const int16_t armedStep = w.app.ScriptStep;
        w.app.ElapsedTicks = 1;
        // A refused line must turn a previous success into False, not only restart the count.
        w.app.StepResult = c.outcome == O::Failed || c.outcome == O::Refused;
        w.port.inject(c.line, 100);
        while (w.clock.nextAt() < 1000) w.pump.processNextEvent();
        switch (c.outcome) {
            case O::Accepted:
                EXPECT_GT(w.app.ScriptStep, armedStep);
                EXPECT_LT(w.app.ScriptStep, kNoRun);
                EXPECT_TRUE(w.app.StepResult);
                break;
            case O::Succeeded:
            case O::Failed:
                EXPECT_EQ(w.app.ScriptStep, kNoRun);
                EXPECT_EQ(w.app.StepResult, c.outcome == O::Succeeded);
                EXPECT_FALSE(w.retry.enabled());
                break;
            case O::Refused:
            case O::Ignored:
                EXPECT_EQ(w.app.ScriptStep, armedStep);
                EXPECT_EQ(w.app.ElapsedTicks, c.outcome == O::Refused ? 0 : 1);
                EXPECT_TRUE(w.retry.enabled());
                if (c.outcome == O::Refused) {
                    EXPECT_FALSE(w.app.StepResult);
                }
                break;
        }
    }
}

TEST(Engine_Reception, TwoLinesInOneBurstAreBothHandled) {
    SimWorld w({}, false);
    w.app.NewRevision = "B.02.10";
    w.app.ScriptStage = 8;
    w.app.ScriptStep = 0;
    w.engine.SendStep();
    w.port.inject("CLOSE\r\nREV B.02.10 10\r\n", 100);
    while (w.clock.nextAt() <= 100) w.pump.processNextEvent();  // the first tick comes later
    EXPECT_EQ(w.app.ScriptStep, 2);  // both answers taken: REBOOT's wait is next
}


const std::vector<uint8_t> kLastRecord = {0x00, 0x06, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};

TEST(Engine_Resends, EveryStepKindResendsAndGivesUpOnTime) {
    struct Case {
        const char* name;
        int16_t stage;
        int16_t step;
        std::vector<int64_t> sendsMs;
        int64_t giveUpMs;
    };
    const Case cases[] = {
        {"SYSTem:ERRor?", 0, 2, {0, 3000, 6000}, 9000},
        {"*IDN?", 1, 0, {0, 7000, 14000}, 21000},
        {"MAINTENANCE:DOWNLOAD", 2, 0, {0, 27000}, 54000},
        {"REVD", 3, 0, {0, 5000, 10000}, 15000},
        {"OPEN", 3, 1, {0, 322000, 644000}, 966000},
        {"SP2", 4, 0, {0}, 7000},
        {"DLS", 4, 2, {0, 42000, 84000}, 126000},
        {"DL", 4, 4, {0, 7000, 14000}, 21000},
        {"DLE stage 4", 4, 6, {0, 42000, 84000}, 126000},
        {"DLE stage 5", 5, 6, {0, 322000, 644000}, 966000},
        {"DLE stage 6", 6, 6, {0, 322000, 644000}, 966000},
        {"DLE stage 7", 7, 6, {0, 307000, 614000}, 921000},
        {"EP", 7, 8, {0}, 7000},
        {"SP1", 7, 0, {0}, 7000},
        {"CLOSE", 8, 0, {0, 5000, 10000}, 15000},
        {"REVC", 8, 1, {0, 5000, 10000}, 15000},
        {"REBOOT after its 40 s wait", 8, 2, {40000, 45000}, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld w({}, false);
        w.app.RecordBytes = c.step == 6 ? kLastRecord : kRecord;
        w.app.StepResult = true;
        w.engine.RunStage(c.stage, c.step);
        std::vector<int64_t> times;
        for (const auto& s : w.port.sent) times.push_back(s.atMs);
        EXPECT_EQ(times, c.sendsMs);
        EXPECT_EQ(w.clock.now(), c.giveUpMs);
        EXPECT_FALSE(w.app.StepResult);
        EXPECT_EQ(w.app.ScriptStep, kNoRun);
        EXPECT_FALSE(w.retry.enabled());
        // Every resend repeats the first send byte for byte.
        for (const auto& s : w.port.sent) EXPECT_EQ(s.bytes, w.port.sent.front().bytes);
    }
}

TEST(Engine_Resends, RefusedLineRestartsTheTimeOut) {
    SimWorld w({}, false);
    w.port.inject("REV short\r\n", 2500);  // matches "REV" but is not 14 characters
    w.engine.RunStage(3, 0);
    std::vector<int64_t> times;
    for (const auto& s : w.port.sent) times.push_back(s.atMs);
    // The refusal at 2.5 s sets the count back: the resend comes at the 5th tick after it,
    // not at the 5th after the send.
    EXPECT_EQ(times, (std::vector<int64_t>{0, 7000, 12000}));
    EXPECT_EQ(w.clock.now(), 17000);
}

TEST(Engine_Resends, MaintenanceResendFlipsParity) {
    struct Case {
        std::string user;
        std::string resendAt;
    };
    const Case cases[] = {
        {"9600,e,8,1", "9600,O,8,1"}, {"9600,o,8,1", "9600,E,8,1"}, {"19200,n,8,1", "19200,n,8,1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        SimWorld w({}, false);
        w.port.setPortOpen(false);
        w.port.setSettings(c.user);
        w.port.setHandshaking(1);
        w.port.setPortOpen(true);
        w.engine.RunStage(2, 0);
        ASSERT_EQ(w.port.sent.size(), 2u);
        EXPECT_EQ(w.port.sent[0].settings, c.user);
        EXPECT_EQ(w.port.sent[1].settings, c.resendAt);
        EXPECT_EQ(w.port.sent[1].handshaking, 1);
        EXPECT_EQ(w.port.sent[1].text(), "MAINTENANCE:DOWNLOAD\n");
        // After each send the line goes to the download speed.
        EXPECT_EQ(w.port.settings(), "38400,E,8,1");
        EXPECT_EQ(w.port.handshaking(), 3);
        // Nobody answered the flipped parity: the settings kept for the way back are the user's.
        EXPECT_EQ(w.app.PortSettings, c.user);
    }
}



void start(SimWorld& w, int16_t stage, int16_t step) {
    w.app.NewRevision = "B.02.10";
    w.app.RecordBytes = kRecord;
    w.app.ScriptStage = stage;
    w.app.ScriptStep = step;
    w.engine.SendStep();
}

void runUntil(SimWorld& w, int64_t ms) {
    while (w.clock.nextAt() <= ms) w.pump.processNextEvent();
}

TEST(Engine_Abort, EndsTheRunInEveryStateAndBetweenRuns) {
    const std::pair<int16_t, int16_t> steps[] = {{0, 2}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0},
                                                 {4, 4}, {5, 6}, {7, 8}, {8, 0}, {8, 1}};
    for (const auto& [stage, step] : steps) {
        SCOPED_TRACE(std::to_string(stage) + "," + std::to_string(step));
        SimWorld w({}, false);
        start(w, stage, step);
        w.app.StepResult = true;
        w.port.inject("stop: ABORT requested\r\n", 500);
        w.engine.WaitForRunEnd();
        EXPECT_EQ(w.clock.now(), 500);
        EXPECT_FALSE(w.app.StepResult);
        EXPECT_FALSE(w.retry.enabled());
        EXPECT_TRUE(w.app.LineBuffer.empty());
    }
    SimWorld idle({}, false);
    idle.app.StepResult = true;
    idle.port.inject("ABORT\r\n", 500);
    runUntil(idle, 500);
    EXPECT_EQ(idle.app.ScriptStep, kNoRun);
    EXPECT_FALSE(idle.app.StepResult);
    EXPECT_TRUE(idle.port.sent.empty());
}

TEST(Engine_Restart, GrantedTwiceInAnAreaElseAbortOrIgnored) {
    enum class R { Restart, Abort, Ignore };
    struct Case {
        int16_t stage;
        int16_t step;
        std::string line;
        int16_t grantedBefore;
        R outcome;
    };
    const Case cases[] = {
        {4, 4, "RESTART:P2", 0, R::Restart}, {4, 4, "RESTART:P2", 1, R::Restart},
        {4, 4, "RESTART:P2", 2, R::Abort},   {4, 0, "RESTART:P2", 0, R::Ignore},
        {5, 4, "RESTART:P2", 0, R::Ignore},  {5, 6, "RESTART:P3", 0, R::Restart},
        {6, 4, "RESTART:P4", 0, R::Restart}, {7, 8, "RESTART:P1", 0, R::Restart},
        {4, 4, "RESTART:P2x", 0, R::Ignore}, {3, 1, "RESTART:", 0, R::Abort},
        {1, 0, "RESTART:", 0, R::Ignore},    {0, 2, "RESTART:*,", 0, R::Abort},
        {8, 1, "RESTART:RE", 0, R::Abort},   {8, 1, "RESTART:P2", 0, R::Ignore},
    };
    gen::TempDir dir;
    const std::string path = dir.write("F.HEX", std::string(100, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + "," + std::to_string(c.step) + " " + c.line);
        SimWorld w({}, false);
        ASSERT_TRUE(w.file.open(path));
        w.file.seek(60);
        w.app.RestartPosition = 1;
        w.app.RestartCount = c.grantedBefore;
        start(w, c.stage, c.step);
        const int16_t step = w.app.ScriptStep;
        const int16_t maxResends = w.app.MaxResends;
        w.app.StepResult = true;
        w.port.inject(c.line + "\r\n", 500);
        runUntil(w, 500);
        const std::string last = w.port.sent.back().text();
        switch (c.outcome) {
            case R::Restart:
                EXPECT_TRUE(w.app.RestartRequested);
                EXPECT_EQ(w.app.RestartCount, c.grantedBefore + 1);
                EXPECT_EQ(w.app.MaxResends, maxResends + 1);
                EXPECT_EQ(w.app.ScriptStep, kNoRun);
                EXPECT_TRUE(w.app.StepResult);
                EXPECT_TRUE(w.retry.enabled());
                EXPECT_EQ(last, "\r\n" + c.line + "\r\n");
                EXPECT_EQ(w.file.nextPosition(), 1);
                break;
            case R::Abort:
                EXPECT_FALSE(w.app.RestartRequested);
                EXPECT_EQ(w.app.ScriptStep, kNoRun);
                EXPECT_FALSE(w.app.StepResult);
                EXPECT_EQ(w.file.nextPosition(), 60);
                break;
            case R::Ignore:
                EXPECT_FALSE(w.app.RestartRequested);
                EXPECT_EQ(w.app.ScriptStep, step);
                EXPECT_EQ(w.file.nextPosition(), 60);
                break;
        }
    }
}

TEST(Engine_Dsr, RiseEndsTheRunAndOnlyRebootKeepsItsResult) {
    struct Case {
        const char* name;
        int16_t stage;
        int16_t step;
        bool resultBefore;
        bool resultAfter;
    };
    const Case cases[] = {
        {"record waiting", 4, 4, true, false},
        {"OPEN waiting", 3, 1, true, false},
        {"REBOOT after a good REVC", 8, 2, true, true},
        {"REBOOT after a refused REVC", 8, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld w({}, false);
        start(w, c.stage, c.step);  // REBOOT goes out after its 40 s wait
        w.app.StepResult = c.resultBefore;
        const int64_t at = w.clock.now() + 500;
        w.port.inject("P2", 200);  // a line begun before the restart can never end
        w.port.raiseDsr(500);
        w.engine.WaitForRunEnd();
        EXPECT_EQ(w.app.StepResult, c.resultAfter);
        EXPECT_FALSE(w.retry.enabled());
        EXPECT_TRUE(w.app.LineBuffer.empty());
        EXPECT_TRUE(w.port.portOpen());  // reopened at the next tick of the wait timer
        EXPECT_GT(w.clock.now(), at);
        EXPECT_LE(w.clock.now(), at + 1000);
    }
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
        EXPECT_TRUE(w.app.StepResult);
        EXPECT_EQ(w.port.sent.size(), 1u);  // REBOOT once, no resend on the closed port
        EXPECT_TRUE(w.port.portOpen());
        EXPECT_FALSE(w.retry.enabled());
        EXPECT_LE(w.clock.now(), rebootAt + riseMs + 1000);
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
    EXPECT_FALSE(w.app.StepResult);
    EXPECT_FALSE(w.app.RestartRequested);
    EXPECT_EQ(w.clock.now(), 21000);  // the record's own give-up
    EXPECT_FALSE(w.retry.enabled());
}

TEST(Engine_PortFailure, VanishedPortOrFailedWriteEndsTheRun) {
    {
        SimWorld w({}, false);
        start(w, 4, 4);
        w.app.StepResult = true;
        w.port.vanish(1500);
        w.engine.WaitForRunEnd();
        EXPECT_EQ(w.clock.now(), 1500);
        EXPECT_FALSE(w.app.StepResult);
        EXPECT_FALSE(w.retry.enabled());
    }
    {
        SimWorld w({}, false);
        w.port.failWrites = true;
        w.app.StepResult = true;
        w.engine.RunStage(3, 1);
        EXPECT_FALSE(w.app.StepResult);
        EXPECT_EQ(w.clock.now(), 0);
        EXPECT_FALSE(w.retry.enabled());
    }
}

TEST(Engine_Timer1, ProgressStopsAtTheLargestCount) {
    SimWorld w({}, false);
    w.app.ProgressCount = 2147483600;
    w.engine.Timer1_Timer();
    EXPECT_EQ(w.app.ProgressCount, 2147483647);
    w.engine.Timer1_Timer();
    EXPECT_EQ(w.app.ProgressCount, 2147483647);
}



TEST(Engine_RunEnd, EachEndLeavesTheFieldsItShouldAndTheNextRunStartsClean) {
    struct Case {
        const char* name;
        int16_t stage, step;
        std::function<void(SimWorld&)> act;  // what ends the run, scheduled on the clock
        bool stepResult;                     // StepResult after (it was true before)
        bool retryOn;                        // the Retry timer after
        bool restartRequested;
        bool aborted, portLost;  // what the line's log says of the run
    };
    const Case cases[] = {
        {"answered", 1, 0, [](SimWorld& w) { w.port.inject("\r\n" + kIdentity + "\r\n", 100); },
         true, false, false, false, false},
        {"the error queue refuses", 0, 2,
         [](SimWorld& w) { w.port.inject("\r\n-100,\"Command error\"\r\n", 100); }, false, false,
         false, false, false},
        {"given up", 3, 0, [](SimWorld&) {}, false, false, false, false, false},
        {"aborted", 4, 4, [](SimWorld& w) { w.port.inject("\r\nABORT\r\n", 100); }, false, false,
         false, true, false},
        {"a restart granted", 4, 4, [](SimWorld& w) { w.port.inject("\r\nRESTART:P2\r\n", 100); },
         true, true, true, false, false},
        {"DSR at REBOOT", 8, 2, [](SimWorld& w) { w.port.raiseDsr(1000); }, true, false, false,
         false, false},
        {"DSR in a record", 4, 4, [](SimWorld& w) { w.port.raiseDsr(100); }, false, false, false,
         false, false},
        {"the port fails", 4, 4, [](SimWorld& w) { w.port.vanish(100); }, false, false, false,
         false, true},
        {"the program fails it", 4, 4,
         [](SimWorld& w) { w.clock.at(100, [&w] { w.engine.FailRun("file unreadable"); }); }, false,
         false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld w({}, false);
        w.app.NewRevision = "B.02.10";
        w.app.RecordBytes = kRecord;
        w.app.StepResult = true;
        w.app.ScriptStage = c.stage;
        w.app.ScriptStep = c.step;
        w.engine.SendStep();
        // A line begun and not ended, as a run may leave one in the middle.
        w.port.inject("noise\r\nREV B.0", 50);
        c.act(w);
        w.engine.WaitForRunEnd();
        EXPECT_EQ(w.app.ScriptStep, kNoRun);
        EXPECT_EQ(w.app.StepResult, c.stepResult);
        EXPECT_EQ(w.retry.enabled(), c.retryOn);
        EXPECT_EQ(w.app.RestartRequested, c.restartRequested);
        EXPECT_EQ(w.engine.lineLog().abortedByInstrument, c.aborted);
        EXPECT_EQ(w.engine.lineLog().portLost, c.portLost);
        EXPECT_EQ(w.app.LineBuffer, "");
        EXPECT_EQ(w.app.LastCommand, "");
        EXPECT_EQ(w.app.ElapsedTicks, 0);
        EXPECT_EQ(w.app.SpeedSwitchPending, 0);
        if (c.portLost) continue;  // the port is gone: no next run on it

        // The next run: "*IDN?" goes out once, as the first thing, is resent at 7 and 14 s and
        // given up at 21 s, with nothing of the run before acting on it.
        w.retry.setEnabled(false);
        const auto sentBefore = w.port.sent.size();
        const int64_t from = w.clock.now();
        w.app.StepResult = true;
        w.engine.RunStage(kStageIdnOnly, 0);
        EXPECT_FALSE(w.app.StepResult);
        EXPECT_EQ(w.clock.now() - from, 21000);
        ASSERT_EQ(w.port.sent.size() - sentBefore, 3u);
        for (auto i = sentBefore; i < w.port.sent.size(); ++i)
            EXPECT_EQ(w.port.sent[i].text(), "*IDN?\r\n");
        EXPECT_EQ(w.port.sent[sentBefore].atMs - from, 0);
    }
}

// An answer line, with noise before it, split into two reads at every position, with each line
// end: it is matched exactly once, and only when it is complete.
TEST(Engine_Reception, AnswersSplitAtEveryPositionWithEveryLineEnd) {
    struct Case {
        const char* name;
        int16_t stage, step;
        std::string answer;
        std::string revision;  // the current revision the answer leaves; empty: none
    };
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
                w.app.NewRevision = "X.XX.XX";
                w.app.RecordBytes = kRecord;
                w.app.ScriptStage = c.stage;
                w.app.ScriptStep = c.step;
                w.engine.SendStep();
                const int16_t step = w.app.ScriptStep;
                w.port.inject(text.substr(0, cut), 100);
                w.port.inject(text.substr(cut), 200);
                // Not before the line is complete: the first part ends before the line end.
                while (w.clock.nextAt() <= 100) w.pump.processNextEvent();
                const bool completeAt100 = cut >= text.size() - end.size() + 1;
                EXPECT_EQ(w.app.ScriptStep != step, completeAt100);
                while (w.clock.nextAt() <= 200) w.pump.processNextEvent();
                EXPECT_NE(w.app.ScriptStep, step);  // answered: the step is done
                EXPECT_TRUE(w.app.StepResult);
                if (!c.revision.empty()) {
                    EXPECT_EQ(w.app.CurrentRevision.str(), c.revision);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zx917
