// The settings page: the probe of Com1 and Com2, the lists filled from the port's settings,
// Preset, and the choice applied to the port.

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
    return {s.cboPort, s.cboSpeed, s.cboDataBits, s.cboStopBits, s.cboParity, s.cboXon, s.cboEoc, s.cmdReset};
}

// The page shows the probe's result: the ports found, the one selected with its device as the
// tooltip, and the lists filled; or the message when there is none. A port that could not be
// opened is not listed: the tooltip, or the message's detail, says why.
TEST(Settings_Page, ShowsTheProbe) {
    struct Case { const char* name; std::set<int16_t> absent; int16_t previous; QStringList listed; int selected; QString tooltip; std::string detail; };
    const std::string com2 = "Com2: /dev/ttyUSB1 - test adapter\nAdapter: FTDI FT232R USB UART (0403:6001)";
    const std::string held1 = "Com1 (/dev/ttyUSB0): /dev/ttyUSB0 is open in minicom (PID 4242)";
    const Case cases[] = {
        {"both, previous 2", {}, 2, {"Com1", "Com2"}, 1, QString::fromStdString(com2), ""},
        {"only port 2", {1}, 1, {"Com2"}, 0, QString::fromStdString(com2 + "\n" + held1), ""},
        {"none", {1, 2}, 1, {}, -1, "", held1 + "\nCom2 (/dev/ttyUSB1): /dev/ttyUSB1 is open in minicom (PID 4242)"},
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
        EXPECT_EQ(std::make_tuple(items(s.cboPort), s.cboPort->currentIndex(), s.cboPort->toolTip()), std::make_tuple(c.listed, c.selected, c.tooltip));
        if (c.selected >= 0) {
            EXPECT_TRUE(r.shown().empty());
            EXPECT_EQ(items(s.cboSpeed) + items(s.cboDataBits) + items(s.cboStopBits) + items(s.cboParity) + items(s.cboXon) + items(s.cboEoc),
                      QStringList({"9600", "19200", "7", "8", "1", "2", "Even", "Odd", "None", "None", "Xon/Xoff", "LF", "CR", "CR+LF"}));
        } else {
            EXPECT_EQ(r.shown(), (std::vector<Shown>{{"beep", ""}, {"critical", "Communication port not available."}}));
            EXPECT_EQ(std::make_tuple(r.dialogs.details, items(s.cboSpeed)), std::make_tuple(std::vector<std::string>{c.detail}, QStringList({"kept"})));
        }
    }
}

TEST(Settings_Apply, TheChoiceReachesThePort) {
    struct Case { const char* name; std::function<void(ui::SettingsPage&)> choose; std::string settings; std::string terminator; int16_t handshaking; };
    const Case cases[] = {
        {"Preset after other choices",
         [](ui::SettingsPage& s) {
             for (auto [list, text] : {std::pair{s.cboSpeed, "19200"}, {s.cboDataBits, "7"}, {s.cboParity, "Odd"}, {s.cboStopBits, "2"}, {s.cboEoc, "LF"}})
                 ui::SetListText(list, text);
             s.cboXon->setCurrentIndex(1);
             QTest::mouseClick(s.cmdReset, Qt::LeftButton);
         },
         "9600,n,8,1", "\r\n", 0},
        {"a typed rate with blanks around it", [](ui::SettingsPage& s) { s.cboSpeed->setEditText("  19200 "), ui::SetListText(s.cboEoc, "LF"); },
         "19200,n,8,1", "\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRig r({}, false);
        r.click(r.w().CmdNext[0]);
        ASSERT_EQ(r.page(), 1);
        c.choose(*r.w().settings);
        ASSERT_TRUE(r.w().settings->ProtSettingsApply());
        EXPECT_EQ(std::make_tuple(r.world.port.portOpen(), r.world.port.settings(), r.world.port.handshaking(), r.world.app.Terminator, r.shown().size()),
                  std::make_tuple(true, c.settings, c.handshaking, c.terminator, std::size_t{0}));
        // The identification's queries end with the chosen terminator.
        r.world.engine.RunStage(kStageIdnOnly, 0);
        ASSERT_FALSE(r.world.port.sent.empty());
        EXPECT_EQ(std::make_tuple(r.world.port.sent.front().text(), r.world.port.sent.front().settings), std::make_tuple("*IDN?" + c.terminator, c.settings));
    }
}

// While the instrument is asked for its revision, nothing on page 1 but help takes a click.
TEST(Settings_Apply, PageLockedWhileTheInstrumentIsAsked) {
    WizardRig r;
    r.click(r.w().CmdNext[0]);
    std::vector<bool> enabledDuring;
    r.world.port.onSent = [&](const test::Sent&) {
        for (QWidget* w : lists(*r.w().settings)) enabledDuring.push_back(w->isEnabled());
        enabledDuring.insert(enabledDuring.end(), {r.w().CmdNext[1]->isEnabled(), r.w().CmdExit[1]->isEnabled(), !r.w().CmdHelp[1]->isEnabled()});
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
