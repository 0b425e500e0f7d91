// The page flow row by row: each event from each page, with the questions answered by the test
// and the instrument in simulated time.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/wizard_rig.h"

namespace zx917 {
namespace {

using test::DownloadFile;
using test::WizardRig;
using Shown = test::FakeDialogs::Shown;

// The critical box's exact text, with its \r\n breaks, when Next on page 1 cannot use the port:
// the chosen port has been taken meanwhile, or the instrument gave no answer.
const std::string kPortMissing =
    "Communication port does not exist,\r\npossibly because of wrong Comm Port setting\r\nor "
    "RS-232C cable not connected.\r\nCheck Comm Port setting and cable connection.";
// Asked on page 2 Next in the cases whose file is A.01.02 (the instrument's own revision) or
// B.01.00; with no answer queued the fake says Cancel and page 2 stays.
const Shown kNewer{"question", "The Current Firmware Revision is newer.\r\nOK to continue?"};
// kStart comes from Execute on page 3; kQuit comes from a Cancel button, or from closing the
// window while records are still being sent.
const Shown kStart{"question", "OK to start the download?"}, kQuit{"question", "OK to quit the download?"};
// The fake records a beep as a box with empty text; in these cases it comes just before a critical
// box about a bad port or file.
const Shown kBeep{"beep", ""};

// From page 0 to page 3 with a file of this revision.
void toPage3(WizardRig& r, const std::string& revision = "A.02.00") {
    // ASSERT here returns only from this helper, so the case goes on and fails at its own page
    // check.
    ASSERT_TRUE(r.toPage2());
    r.choose(DownloadFile(revision), revision);
    r.click(r.w().CmdNext[2]);
    ASSERT_EQ(r.page(), 3);
}

// Closes the window from the frame while a record of the transfer waits for its answer.
void closeDuringTransfer(WizardRig& r) {
    // Runs after each record sent; in stage 5, before any end, it closes the window once,
    // mid-transfer.
    r.world.port.onSent = [&r](const test::Sent&) {
        if (r.world.app.ScriptStage == 5 && r.ended == 0) {
            // Cleared before the close, so the later records of the transfer do not close the
            // window again.
            r.world.port.onSent = nullptr;
            r.w().close();
        }
    };
}

// Each row starts a fresh rig on page 0, runs its act, then checks the page, the boxes shown, the
// port and the count of ends.
TEST(Wizard_Flow, TransitionsRowByRow) {
    // fault: the instrument's; "none": no instrument at all; page: -1: the program ended wherever it was; shown: every box shown, in order
    struct Case { const char* name; std::string fault; std::function<void(WizardRig&)> act; int page; std::vector<Shown> shown; bool portOpen; int ended; };
    const Case cases[] = {
        {"0 Next, ports present", "", [](WizardRig& r) { r.click(r.w().CmdNext[0]); }, 1, {}, false, 0},
        {"0 Next, no port", "", [](WizardRig& r) { r.world.port.absent = {1, 2}, r.click(r.w().CmdNext[0]); },
         0, {kBeep, {"critical", "Communication port not available."}}, false, 0},
        {"1 Next, port taken by another program meanwhile", "", [](WizardRig& r) {
             r.click(r.w().CmdNext[0]);
             // Com2 is chosen and then made absent, so the port is lost between the probe and
             // Next.
             r.w().settings->cboPort->setCurrentIndex(1);  // Com2
             r.world.port.absent = {2};
             r.diagnose = [](const std::string& d) { return d + " is open in minicom (PID 7)"; };
             r.click(r.w().CmdNext[1]);
             // The failed Next puts the port number back to 1 instead of keeping 2.
             EXPECT_EQ(r.world.port.commPort(), 1);  // the number is back
             // The detail is the diagnosis for Com2's device, /dev/ttyUSB1.
             EXPECT_EQ(r.dialogs.details, std::vector<std::string>{"/dev/ttyUSB1 is open in minicom (PID 7)"});
         }, 1, {{"critical", kPortMissing}}, false, 0},
        {"1 Next, instrument silent", "none", [](WizardRig& r) {
             EXPECT_FALSE(r.toPage2());
             // The simulated clock has run to at least 84000 before the rig gave up, so the wait
             // for the instrument is not cut short.
             EXPECT_GE(r.world.clock.now(), 84000);
             // The port was there: the detail blames the instrument's side, not the port.
             EXPECT_NE(r.dialogs.details.at(0).find("is there and opened, but the instrument did not answer"), std::string::npos);
         }, 0, {{"critical", kPortMissing}}, false, 0},
        {"1 Next, identified: an earlier choice forgotten", "", [](WizardRig& r) {
             // A choice left over from before identification, which page 2 must clear.
             r.world.app.SelectedFileName = "OLD.HEX";
             r.world.app.SelectedRevision = "A.00.01";
             ASSERT_TRUE(r.toPage2());
             EXPECT_FALSE(r.w().CmdNext[2]->isEnabled());
             // Each cleared label holds one space, so the two together read as two spaces.
             EXPECT_EQ(r.w().NewFirmInfo[2]->text() + r.w().NewFirmFile[2]->text(), "  ");
             EXPECT_EQ(r.w().CurFirmInfo[2]->text(), "A.01.02");
         }, 2, {}, true, 0},
        {"2 Next, older instrument", "", [](WizardRig& r) { toPage3(r, "A.02.00"); EXPECT_EQ(r.w().RemTime[2]->text(), "02:40"); }, 3, {}, true, 0},
        {"2 Next, same revision, OK", "", [](WizardRig& r) { r.dialogs.answers = {true}, toPage3(r, "A.01.02"); }, 3, {kNewer}, true, 0},
        {"2 Next, newer instrument, Cancel", "", [](WizardRig& r) {
             ASSERT_TRUE(r.toPage2());
             r.choose(DownloadFile("B.01.00"), "B.01.00");
             r.click(r.w().CmdNext[2]);
         }, 2, {kNewer}, true, 0},
        {"2 Next, file turned bad after its choice", "", [](WizardRig& r) {
             ASSERT_TRUE(r.toPage2());
             r.choose(DownloadFile("A.02.00"), "A.02.00");
             // The file is spoiled after its choice, so only the check made at Next can find it.
             r.folder.write("NEW.HEX", test::NotADownloadFile());
             r.click(r.w().CmdNext[2]);
         }, 2, {kBeep, {"critical", "This is not the download file."}}, true, 0},
        {"3 Back keeps the choice and asks again", "", [](WizardRig& r) {
             // The first kNewer is answered OK; the second, after Back, finds no answer left and
             // gets Cancel.
             r.dialogs.answers = {true};
             toPage3(r, "A.01.02");
             EXPECT_EQ(r.w().NewFirmFile[3]->text() + r.w().CurFirmInfo[3]->text(), "NEW.HEXA.01.02");  // copied from page 2
             r.click(r.w().CmdBack[3]);
             EXPECT_EQ(r.page(), 2);
             EXPECT_EQ(r.w().NewFirmFile[2]->text(), "NEW.HEX");
             EXPECT_TRUE(r.w().CmdNext[2]->isEnabled());
             r.click(r.w().CmdNext[2]);  // asked again, answered Cancel
         }, 2, {kNewer, kNewer}, true, 0},
        {"3 Execute, Cancel: nothing sent", "", [](WizardRig& r) {
             toPage3(r);
             // Records sent so far; answering Cancel to kStart must send no more.
             const auto sent = r.world.port.sent.size();
             r.click(r.w().CmdNext[3]);
             EXPECT_EQ(r.world.port.sent.size(), sent);
         }, 3, {kStart}, true, 0},
        {"3 Execute, OK, confirmed", "", [](WizardRig& r) {
             toPage3(r);
             r.dialogs.answers = {true};
             r.click(r.w().CmdNext[3]);
             EXPECT_TRUE(r.world.instrument->confirmed());
             EXPECT_EQ(r.dialogs.questionDetails, std::vector<std::string>{"The file NEW.HEX, revision A.02.00."});
             // Once the transfer is done, page 4 shows no time left and the clip has stopped.
             EXPECT_EQ(r.w().RemTime[4]->text(), "00:00");
             EXPECT_FALSE(r.w().Animation1->playing());
         }, 5, {kStart}, true, 0},
        {"3 Execute, OK, instrument aborts mid-transfer", "abort:DL:5", [](WizardRig& r) {
             // The fault "abort:DL:5" makes the instrument abort the transfer; the flow falls back
             // to page 0 with the port closed and its settings back to 9600,n,8,1.
             toPage3(r), r.dialogs.answers = {true}, r.click(r.w().CmdNext[3]);
             EXPECT_EQ(std::make_tuple(r.world.instrument->confirmed(), r.world.port.settings()), std::make_tuple(false, std::string("9600,n,8,1")));
         }, 0, {kStart, {"critical", "Download failed."}}, false, 0},
        {"3 Execute, file removed", "", [](WizardRig& r) {
             // The file is gone between its choice and Execute, so after OK the read fails and
             // page 2 comes back.
             toPage3(r), std::filesystem::remove(r.world.app.FilePath), r.dialogs.answers = {true}, r.click(r.w().CmdNext[3]);
         }, 2, {kStart, kBeep, {"critical", "Could not read file."}}, true, 0},
        {"5 Confirm ends the program", "", [](WizardRig& r) {
             toPage3(r), r.dialogs.answers = {true}, r.click(r.w().CmdNext[3]);
             ASSERT_EQ(r.page(), 5);
             // Next on page 5 shows the exit box and ends the program, closing the port.
             r.click(r.w().CmdNext[5]);
         }, 5, {kStart, {"information", "OK to exit the download program?"}}, false, 1},
        {"2 Cancel, OK: port closed, program ends", "", [](WizardRig& r) {
             ASSERT_TRUE(r.toPage2());
             r.dialogs.answers = {true}, r.click(r.w().CmdExit[2]);
         }, 2, {kQuit}, false, 1},
        {"1 Cancel, Cancel: stays", "", [](WizardRig& r) { r.click(r.w().CmdNext[0]), r.click(r.w().CmdExit[1]); }, 1, {kQuit}, false, 0},
        {"window closed during the transfer, OK to quit", "", [](WizardRig& r) {
             toPage3(r);
             // OK to start, then OK to the quit question that the close raises.
             r.dialogs.answers = {true, true};
             closeDuringTransfer(r);
             r.click(r.w().CmdNext[3]);
             EXPECT_FALSE(r.portOpenAtEnd);
             EXPECT_FALSE(r.world.instrument->confirmed());
             // Enter says Cancel there; after OK the engineer is told what the instrument holds.
             EXPECT_EQ(r.dialogs.cancelDefaults, std::vector<std::string>{kQuit.text});
             ASSERT_GE(r.shown().size(), 3u);
             EXPECT_TRUE(r.shown()[2].text.starts_with("Stopped. The instrument holds an incomplete download")) << r.shown()[2].text;
         }, -1, {kStart, kQuit}, false, 1},
        {"window closed during the transfer, Cancel keeps it going", "", [](WizardRig& r) {
             // Cancel to the quit question lets the transfer run on to page 5, so the port stays
             // open.
             toPage3(r), r.dialogs.answers = {true, false}, closeDuringTransfer(r), r.click(r.w().CmdNext[3]);
             EXPECT_TRUE(r.world.instrument->confirmed());
         }, 5, {kStart, kQuit}, true, 0},
        {"window closed on page 3: no question", "", [](WizardRig& r) { toPage3(r), r.w().close(); EXPECT_FALSE(r.portOpenAtEnd); }, 3, {}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentOptions o;
        // "none" runs with no instrument at all (false below); any other non-empty fault is parsed
        // into a new entry of the instrument's faults.
        if (!c.fault.empty() && c.fault != "none") {
            ASSERT_TRUE(ParseFault(c.fault, o.faults.emplace_back()));
        }
        WizardRig r(o, c.fault != "none");
        ASSERT_EQ(r.page(), 0);
        c.act(r);
        // A page of -1 means the program ended wherever it stood, so neither the page nor the
        // boxes after the end are fixed.
        if (c.page >= 0) {
            EXPECT_EQ(r.page(), c.page);
            EXPECT_EQ(r.shown(), c.shown);
        } else {  // what follows the end depends on where the test's end returned
            const std::vector<Shown> shown = r.shown();
            // Only the first boxes, those the case lists, are compared.
            ASSERT_GE(shown.size(), c.shown.size());
            EXPECT_EQ(std::vector<Shown>(shown.begin(), shown.begin() + c.shown.size()), c.shown);
        }
        // Checked for every row: whether the port is open and how many times the program ended.
        EXPECT_EQ(std::make_tuple(r.world.port.portOpen(), r.ended), std::make_tuple(c.portOpen, c.ended));
        // Exactly one page visible and enabled, whatever happened.
        const auto visible = std::ranges::count_if(r.w().Picture4, [&](QWidget* p) { return p->isVisibleTo(&r.w()) && p->isEnabled(); });
        // Checked only while the program runs; after its end the window need not show a page.
        EXPECT_TRUE(c.ended != 0 || visible == 1) << visible;
    }
}

}  // namespace
}  // namespace zx917
