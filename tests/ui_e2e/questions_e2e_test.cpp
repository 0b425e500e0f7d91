// The two questions whose OK is dangerous, with the real message boxes: Enter, the key that gets
// an engineer through a wizard, answers Cancel there. Every other box keeps OK as its default.
#include <QListWidget>

#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using test::E2e;
using test::kStep;
using test::ModalAnswerer;
using test::SimProcess;

// A click on the listed file; the check (and its question) runs inside the click.
void clickFile(ui::FrmNewSel& c, const QString& shown) {
    const auto found = c.File->findItems(shown, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << shown.toStdString();
    QTest::mouseClick(c.File->viewport(), Qt::LeftButton, {},
                      c.File->visualItemRect(found.front()).center());
}

TEST(E2e_Questions, EnterOnADangerousQuestionAnswersCancel) {
    enum class Where { Chooser, NextOnPage2 };
    struct Case {
        const char* name;
        const char* instrument;  // its revision
        const char* file;        // the download file's
        Where where;
        const char* text;  // the start of the question
    };
    const Case cases[] = {
        {"firmware for other hardware", "A.01.02", "B.01.00", Where::Chooser,
         "To download this firmware, you need to change the hardware."},
        {"the instrument's own revision again", "A.02.00", "A.02.00", Where::NextOnPage2,
         "The Current Firmware Revision is newer."},
        {"a downgrade", "A.03.00", "A.02.00", Where::NextOnPage2,
         "The Current Firmware Revision is newer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir dir;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", c.file);
        SimProcess sim(dir.path(), {"--revision", c.instrument});
        ASSERT_TRUE(sim.ready());
        ModalAnswerer answer;
        E2e e(sim.link());
        std::filesystem::copy_file(file, e.folder.dir.path() + "/HEX/NEW.HEX");
        e.click(e.w().CmdNext[0]);
        ASSERT_TRUE(e.waitPage(1, kStep));
        e.click(e.w().CmdNext[1]);
        ASSERT_TRUE(e.waitPage(2, kStep));

        if (c.where == Where::Chooser) answer.enterKeys = 1;
        bool refused = false;
        answer.chooser = [&](ui::FrmNewSel& ch) {
            clickFile(ch, "NEW.HEX");
            if (c.where == Where::Chooser) {
                // Enter said Cancel: the file is not taken.
                refused = ch.FileName->text().isEmpty() && !ch.OpenCom->isEnabled();
                return ch.reject();
            }
            if (!ch.OpenCom->isEnabled()) return ch.reject();
            QTest::mouseClick(ch.OpenCom, Qt::LeftButton);
        };
        e.click(e.w().CmdFirmSelect);
        ASSERT_TRUE(test::waitFor("the chooser left", [&] {
            return !answer.chooser && QApplication::activeModalWidget() == nullptr;
        }, kStep));
        if (c.where == Where::Chooser) {
            EXPECT_TRUE(refused);
            EXPECT_FALSE(e.w().CmdNext[2]->isEnabled());
        } else {
            ASSERT_TRUE(e.w().CmdNext[2]->isEnabled());
            answer.enterKeys = 1;
            e.click(e.w().CmdNext[2]);
            ASSERT_TRUE(test::waitFor("the question answered", [&] {
                return answer.enterKeys == 0 && !answer.texts.empty() &&
                       QApplication::activeModalWidget() == nullptr;
            }, kStep));
            QCoreApplication::processEvents();  // a page change follows the answer at once
            EXPECT_EQ(e.w().currentPage(), 2);
        }
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_TRUE(answer.texts[0].starts_with(c.text)) << answer.texts[0];
        EXPECT_EQ(sim.stop().find("\"command\": \"OPEN\""), std::string::npos);
        // Every other box keeps OK as its default: Enter quits.
        answer.enterKeys = 1;
        e.click(e.w().CmdExit[2]);
        ASSERT_TRUE(test::waitFor("the program's end", [&] { return e.ended == 1; }, kStep));
        EXPECT_EQ(answer.texts.back(), "OK to quit the download?");
    }
}

}  // namespace
}  // namespace zx917
