// The settings page: the probe of Com1 and Com2, the lists filled from the port's settings,
// Preset, and the choice applied to the port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "support/active_window.h"
#include "support/wizard_rig.h"

namespace zx917 {
namespace {

using test::WizardRig;
using Shown = test::FakeDialogs::Shown;

QStringList items(QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

std::vector<QWidget*> lists(const ui::SettingsPage& s) {
    return {s.cboPort,   s.cboSpeed, s.cboDataBits, s.cboStopBits,
            s.cboParity, s.cboXon,   s.cboEoc,      s.cmdReset};
}

// The page shows the probe's result: the ports found, the one selected with its device as the
// tooltip, and the lists filled; or the message when there is none. A port that could not be
// opened is not listed: the tooltip, or the message's detail, says why.
TEST(Settings_Page, ShowsTheProbe) {
    struct Case {
        const char* name;
        std::set<int16_t> absent;
        int16_t previous;
        QStringList listed;
        int selected;
        QString tooltip;
        std::string detail;
    };
    const Case cases[] = {
        {"both, previous 2", {}, 2, {"Com1", "Com2"}, 1,
         "Com2: /dev/ttyUSB1 - test adapter\nAdapter: FTDI FT232R USB UART (0403:6001)", ""},
        {"only port 2", {1}, 1, {"Com2"}, 0,
         "Com2: /dev/ttyUSB1 - test adapter\nAdapter: FTDI FT232R USB UART (0403:6001)\n"
         "Com1 (/dev/ttyUSB0): /dev/ttyUSB0 is open in minicom (PID 4242)",
         ""},
        {"none", {1, 2}, 1, {}, -1, "",
         "Com1 (/dev/ttyUSB0): /dev/ttyUSB0 is open in minicom (PID 4242)\n"
         "Com2 (/dev/ttyUSB1): /dev/ttyUSB1 is open in minicom (PID 4242)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig r;
        // What the diagnosis says: of a port that is absent, who holds it; of one listed, its
        // adapter.
        r.diagnose = [&c](const std::string& d) {
            const int16_t n = static_cast<int16_t>(d.back() - '0' + 1);
            return c.absent.count(n) > 0 ? d + " is open in minicom (PID 4242)"
                                          : "Adapter: FTDI FT232R USB UART (0403:6001)";
        };
        r.world.port.setCommPort(c.previous);
        r.world.port.absent = c.absent;
        auto& s = *r.w().settings;
        s.cboSpeed->addItem("kept");  // the other lists are not touched on failure
        EXPECT_EQ(s.ProtSettings(), c.selected >= 0);
        EXPECT_EQ(items(s.cboPort), c.listed);
        EXPECT_EQ(s.cboPort->currentIndex(), c.selected);
        if (c.selected >= 0) {
            EXPECT_TRUE(r.shown().empty());
            EXPECT_EQ(items(s.cboSpeed), QStringList({"9600", "19200"}));
            EXPECT_EQ(items(s.cboDataBits), QStringList({"7", "8"}));
            EXPECT_EQ(items(s.cboStopBits), QStringList({"1", "2"}));
            EXPECT_EQ(items(s.cboParity), QStringList({"Even", "Odd", "None"}));
            EXPECT_EQ(items(s.cboXon), QStringList({"None", "Xon/Xoff"}));
            EXPECT_EQ(items(s.cboEoc), QStringList({"LF", "CR", "CR+LF"}));
            EXPECT_EQ(s.cboPort->toolTip(), c.tooltip);
        } else {
            EXPECT_EQ(r.shown(),
                      (std::vector<Shown>{{"beep", ""},
                                          {"critical", "Communication port not available."}}));
            EXPECT_EQ(r.dialogs.details, std::vector<std::string>{c.detail});
            EXPECT_EQ(items(s.cboSpeed), QStringList({"kept"}));
        }
    }
}

TEST(Settings_Apply, TheChoiceReachesThePort) {
    struct Case {
        const char* name;
        std::function<void(ui::SettingsPage&)> choose;
        std::string settings;
        std::string terminator;
        int16_t handshaking;
    };
    const Case cases[] = {
        {"Preset after other choices",
         [](ui::SettingsPage& s) {
             ui::SetListText(s.cboSpeed, "19200");
             ui::SetListText(s.cboDataBits, "7");
             ui::SetListText(s.cboParity, "Odd");
             ui::SetListText(s.cboStopBits, "2");
             ui::SetListText(s.cboEoc, "LF");
             s.cboXon->setCurrentIndex(1);
             QTest::mouseClick(s.cmdReset, Qt::LeftButton);
         },
         "9600,n,8,1", "\r\n", 0},
        {"a typed rate with blanks around it",
         [](ui::SettingsPage& s) {
             s.cboSpeed->setEditText("  19200 ");
             ui::SetListText(s.cboEoc, "LF");
         },
         "19200,n,8,1", "\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig r({}, false);
        r.click(r.w().CmdNext[0]);
        ASSERT_EQ(r.page(), 1);
        c.choose(*r.w().settings);
        ASSERT_TRUE(r.w().settings->ProtSettingsApply());
        EXPECT_TRUE(r.world.port.portOpen());
        EXPECT_EQ(r.world.port.settings(), c.settings);
        EXPECT_EQ(r.world.port.handshaking(), c.handshaking);
        EXPECT_EQ(r.world.app.Terminator, c.terminator);
        EXPECT_TRUE(r.shown().empty());
        // The identification's queries end with the chosen terminator.
        r.world.engine.RunStage(kStageIdnOnly, 0);
        ASSERT_FALSE(r.world.port.sent.empty());
        EXPECT_EQ(r.world.port.sent.front().text(), "*IDN?" + c.terminator);
        EXPECT_EQ(r.world.port.sent.front().settings, c.settings);
    }
}

// While the instrument is asked for its revision, nothing on page 1 but help takes a click.
TEST(Settings_Apply, PageLockedWhileTheInstrumentIsAsked) {
    WizardRig r;
    r.click(r.w().CmdNext[0]);
    std::vector<bool> enabledDuring;
    r.world.port.onSent = [&](const test::Sent&) {
        auto& s = *r.w().settings;
        for (QWidget* w : lists(s)) enabledDuring.push_back(w->isEnabled());
        enabledDuring.push_back(r.w().CmdNext[1]->isEnabled());
        enabledDuring.push_back(r.w().CmdExit[1]->isEnabled());
        EXPECT_TRUE(r.w().CmdHelp[1]->isEnabled());
    };
    r.click(r.w().CmdNext[1]);
    ASSERT_EQ(r.page(), 2);
    ASSERT_FALSE(enabledDuring.empty());
    EXPECT_EQ(std::count(enabledDuring.begin(), enabledDuring.end(), true), 0);
    // Enabled again for the next visit (the page itself is now hidden and disabled).
    for (QWidget* w : lists(*r.w().settings)) EXPECT_TRUE(w->isEnabledTo(r.w().Picture4[1]));
}

}  // namespace
}  // namespace zx917
