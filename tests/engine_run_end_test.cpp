// Every way a run ends, and what it leaves: the fields after it, and the next run starting clean.
// Answers that arrive split across reads at every position, with every line end.
#include <gtest/gtest.h>

#include "support/sim_world.h"

namespace zx917 {
namespace {

using test::SimWorld;

const std::string kIdentity = "Quorvex,ZX917,SN0001234567,FW----------A.01.02";  // 46
const std::vector<uint8_t> kRecord = {0x00, 0x08, 0x3A, 0x02, 0x00, 0x10, 0x00, 0xAA, 0xBB, 0x99};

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
