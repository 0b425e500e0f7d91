// Help at each page's topic and with F1, a missing help file, and the transfer clip playing
// exactly while a transfer runs.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <filesystem>

#include "support/active_window.h"
#include "support/wizard_rig.h"

namespace zx917 {
namespace {

using test::DownloadFile;
using test::WizardRig;

const std::string kProgramDir = ZX917_PROGRAM_DIR;

// A rig whose program folder holds our help file and clip.
void installFiles(WizardRig& r) {
    for (const char* f : {"ZX917A.HLP", "Filemove.avi"}) {
        std::filesystem::copy_file(kProgramDir + "/" + f, r.folder.path() + "/" + f,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    r.w().Form_Load();  // the load step opens the clip and names the help file
}

// The topic shown: its anchor stands at the top of the view, or as near the top as the end of
// the document lets the view scroll.
::testing::AssertionResult TopicAtTop(ui::HelpViewer& help, int32_t context) {
    QTextBrowser* view = help.window();
    if (view == nullptr || !view->isVisible()) return ::testing::AssertionFailure() << "no window";
    QApplication::processEvents();
    const QString anchor = ui::HelpAnchor(context);
    QTextDocument* doc = view->document();
    // An empty anchor before a heading names the heading's block.
    auto named = [&](const QTextBlock& b) {
        if (b.charFormat().anchorNames().contains(anchor)) return true;
        for (auto it = b.begin(); !it.atEnd(); ++it) if (it.fragment().charFormat().anchorNames().contains(anchor)) return true;
        return false;
    };
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!named(b)) continue;
        const int top = static_cast<int>(doc->documentLayout()->blockBoundingRect(b).top());
        const QScrollBar* bar = view->verticalScrollBar();
        const bool atTop = std::abs(bar->value() - top) <= 2;
        const bool asFarAsItGoes = bar->value() == bar->maximum() && top > bar->value() &&
                                   top < bar->value() + view->viewport()->height();
        if (atTop || asFarAsItGoes) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << anchor.toStdString() << " at " << top << ", view at " << bar->value();
    }
    return ::testing::AssertionFailure() << "no anchor " << anchor.toStdString();
}

TEST(Help_Buttons, EachPageAtItsTopicAndF1AtTheContents) {
    WizardRig r;
    installFiles(r);
    const int32_t contexts[] = {18, 19, 20, 22, 23, 24};
    for (int n = 0; n < ui::kPages; ++n) {
        SCOPED_TRACE(n);
        r.w().GoToPage(n);
        r.click(r.w().CmdHelp[n]);
        EXPECT_TRUE(r.w().helpViewer().fileRead());
        EXPECT_TRUE(TopicAtTop(r.w().helpViewer(), contexts[n]));
        EXPECT_EQ(r.page(), n);  // the wizard stays on its page
    }
    r.w().GoToPage(3);
    r.click(r.w().CmdHelp[3]);  // away from the contents first
    ASSERT_TRUE(test::activate(&r.w()));
    r.w().CmdHelp[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_TRUE(TopicAtTop(r.w().helpViewer(), 1));
    EXPECT_EQ(r.page(), 3);
    EXPECT_TRUE(r.shown().empty());
}

TEST(Clip_Transfer, PlaysWhileTheTransferRunsAndStopsOnEveryEnd) {
    for (const auto& [fault, page] : std::vector<std::pair<std::string, int>>{{"", 5}, {"abort:DL:3", 0}, {"silent:CLOSE", 0}}) {
        SCOPED_TRACE(fault);
        InstrumentOptions o;
        if (!fault.empty()) ParseFault(fault, o.faults.emplace_back());
        WizardRig r(o);
        installFiles(r);
        ui::ClipPlayer& clip = *r.w().Animation1;
        ASSERT_TRUE(clip.loaded());
        EXPECT_EQ(std::make_tuple(clip.frameCount(), clip.intervalMs(), clip.playing()), std::make_tuple(16, 100, false));
        ASSERT_TRUE(r.toPage2());
        r.choose(DownloadFile("A.02.00", 6), "A.02.00");
        r.click(r.w().CmdNext[2]);
        bool playedDuring = false, helpDuring = false;
        r.world.port.onSent = [&](const test::Sent&) {
            playedDuring = playedDuring || clip.playing();
            if (r.world.app.ScriptStage == 5 && !helpDuring) {
                // Help during the transfer: it opens and the transfer goes on.
                r.click(r.w().CmdHelp[4]);
                helpDuring = TopicAtTop(r.w().helpViewer(), 23);
            }
        };
        r.dialogs.answers = {true};
        r.click(r.w().CmdNext[3]);
        EXPECT_EQ(std::make_tuple(playedDuring, clip.playing(), r.page(), helpDuring || page != 5), std::make_tuple(true, false, page, true));
    }
}

// The clip wakes the program only while it can be seen: hidden (as a minimised window is), its
// timer stops, and it turns again when the window comes back.
TEST(Clip_Transfer, TurnsOnlyWhileSeen) {
    WizardRig r;
    installFiles(r);
    r.w().show();
    r.w().GoToPage(4);
    ui::ClipPlayer& clip = *r.w().Animation1;
    clip.play();
    std::vector<std::pair<bool, bool>> seen = {{clip.playing(), clip.turning()}};
    r.w().hide();
    seen.emplace_back(clip.playing(), clip.turning());
    r.w().show();
    seen.emplace_back(clip.playing(), clip.turning());
    clip.stop();
    seen.emplace_back(clip.playing(), clip.turning());
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {true, true}, {false, false}}));
}

}  // namespace
}  // namespace zx917
