// The pages as the engineer meets them: captions that fit, no control over another, one page
// shown at a time, the tab chain of each page, Enter on buttons, the revision font, long names.

#include <QAbstractButton>
#include <cmath>
#include <set>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>

#include "support/active_window.h"
#include "support/chooser_rig.h"
#include "support/wizard_rig.h"
#include "clip/avi_clip.h"
#include "ui/common/centre.h"
#include "ui/common/icon_image.h"
#include "ui/common/qt_dialogs.h"
#include "ui/common/twips.h"

namespace zx917 {
namespace {

using test::WizardRig;

// Where a control draws, in page coordinates: a label, aligned at its top, only as far down as
// its text.
QRect drawn(QWidget* w, QWidget* page) {
    QSize size = w->size();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const int text = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
        size.setHeight(std::min(l->height(), text));
    }
    return {w->mapTo(page, QPoint()), size};
}

// In the shipped font every caption fits its control, every control lies inside the window,
// and no two controls of a page overlap but Back and Execute, which the design makes touch. The
// labels filled at run time hold long values.
// Each control of PAGE lies inside WINDOW with its caption fitting it, and no two overlap but
// the pairs named TOUCHING.
void fitsAndApart(QWidget* page, QWidget* window, const std::set<std::pair<QString, QString>>& touching) {
    std::vector<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        if (!w->isVisibleTo(page)) continue;
        controls.push_back(w);
        const QRect at = drawn(w, page);
        EXPECT_TRUE(window->rect().contains(at.translated(page->mapTo(window, QPoint()))))
            << w->objectName().toStdString() << " outside the window";
        // The caption fits: a wrapped label's lines, a label's or button's text, a frame's title.
        auto* l = qobject_cast<QLabel*>(w);
        auto* g = qobject_cast<QGroupBox*>(w);
        const QSize need = l && l->wordWrap() ? QSize(0, l->heightForWidth(l->width()))
                           : l || qobject_cast<QPushButton*>(w) ? w->sizeHint()
                           : g ? QSize(g->fontMetrics().horizontalAdvance(g->title()) + 1, 0) : QSize();
        EXPECT_TRUE(need.width() <= w->width() && need.height() <= w->height()) << w->objectName().toStdString();
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || !drawn(a, page).intersects(drawn(b, page))) continue;
            const QString one = a->objectName(), other = b->objectName();
            EXPECT_TRUE(touching.contains(one < other ? std::pair(one, other) : std::pair(other, one))) << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
        }
    }
}

TEST(Wizard_Pages, CaptionsFitAndNothingOverlaps) {
    WizardRig r;
    r.w().settings->ProtSettings();
    for (auto [label, text] : {std::pair<QLabel*, QString>{r.w().CurFirmInfo[2], "W.88.88"}, {r.w().NewFirmInfo[2], "W.88.88"},
                               {r.w().NewFirmFile[2], "zx917_firmware_2026_final.HEX"} /* on two lines */, {r.w().RemTime[2], "999:59"}})
        ui::SetCaption(label, text);
    r.w().setByteLabel("99999999Byte");
    r.w().setRemainingTime(4, "999:59");
    for (int n = 0; n < ui::kPages; ++n) {
        SCOPED_TRACE(n);
        r.w().GoToPage(n);
        fitsAndApart(r.w().Picture4[n], &r.w(), {std::pair<QString, QString>("CmdBack_3", "CmdNext_3")});
    }
    // The file chooser, with a long name and a revision in it.
    test::ChooserRig c;
    ui::FrmNewSel& chooser = c.open();
    chooser.FileName->setText("zx917_firmware_2026_final.HEX");
    chooser.FirmRev2->setText("W.88.88");
    fitsAndApart(&chooser, &chooser, {});
}

// The name of the control that has the focus (an editable list's own text box counts as it).
std::string focused() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            return w->objectName().toStdString();
    }
    return "";
}

TEST(Wizard_Pages, TabCyclesThroughTheShownPageOnly) {
    WizardRig r;
    ASSERT_TRUE(test::activate(&r.w()));
    // Lists are filled as the page is entered; page 2's forward button enabled by a choice.
    r.w().settings->ProtSettings();
    const std::vector<std::vector<std::string>> cycles = {  // each page's, and round again
        {"CmdNext_0", "CmdExit_0", "CmdHelp_0", "CmdNext_0"},
        {"cboPort", "cboSpeed", "cboDataBits", "cboStopBits", "cboParity", "cboXon", "cboEoc", "cmdReset", "CmdNext_1", "CmdExit_1", "CmdHelp_1", "cboPort"},
        {"CmdFirmSelect", "CmdNext_2", "CmdExit_2", "CmdHelp_2", "CmdFirmSelect"}, {"CmdNext_3", "CmdExit_3", "CmdHelp_3", "CmdBack_3", "CmdNext_3"},
        {"CmdHelp_4", "CmdHelp_4"}, {"CmdNext_5", "CmdHelp_5", "CmdNext_5"}};
    for (int n = 0; n < ui::kPages; ++n) {
        SCOPED_TRACE(n);
        r.w().GoToPage(n);
        r.w().findChild<QWidget*>(QString::fromStdString(cycles[n][0]))->setFocus(Qt::TabFocusReason);
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < cycles[n].size(); ++i) seen.push_back(focused()), QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(seen, cycles[n]);
    }
    // A disabled forward button is passed over.
    r.w().GoToPage(2);
    r.w().CmdNext[2]->setEnabled(false);
    r.w().CmdFirmSelect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focused(), "CmdExit_2");
}

// On a screen of any pixel ratio (the suite runs again at 150 % and 200 %) the icon is drawn at
// the screen's pixels, not a small picture scaled up, and the clip is not blurred: every pixel
// of it is one of the clip's own colours or the page's, and its frame is whole in its box.
TEST(Wizard_Pages, IconAndClipSharpAtThePixelRatio) {
    WizardRig r;
    const qreal ratio = r.w().devicePixelRatioF();
    for (const int side : {16, 32, 48}) {
        const QImage icon = ui::ProgramIcon().pixmap(QSize(side, side), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int drawn = static_cast<int>(std::ceil(side * ratio));
        EXPECT_EQ(icon.size(), QSize(drawn, drawn)) << side;
        EXPECT_TRUE(icon == ui::ProgramIconImage(drawn)) << side << " px at " << ratio;
    }
    const std::string clipFile = std::string(ZX917_PROGRAM_DIR) + "/Filemove.avi";
    const auto clip = ReadAviFile(clipFile);
    ASSERT_TRUE(clip && !clip->frames.empty());
    ASSERT_TRUE(r.w().Animation1->open(clipFile));
    std::set<QRgb> colours = {r.w().Animation1->palette().color(QPalette::Window).rgb()};
    for (const uint32_t pixel : clip->frames[0]) colours.insert(pixel | 0xff000000u);
    const QImage shot = r.w().Animation1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.size(), r.w().Animation1->size() * ratio);
    EXPECT_GE(r.w().Animation1->width(), clip->width);
    EXPECT_GE(r.w().Animation1->height(), clip->height);
    int strange = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) strange += !colours.contains(shot.pixel(x, y));
    EXPECT_EQ(strange, 0) << "pixels of colours the clip does not have, at " << ratio;
}

// Names that do not fit their box are shown whole in a smaller font, down to 7 pt (two files
// that differ only in their middle stay apart); only past that are they elided in the middle,
// keeping both ends. The whole name is the tooltip, and the brackets stand clear of the box.
TEST(Wizard_Pages, LongFileNamesShownWholeWhereTheyCanBe) {
    const std::pair<QString, bool> names[] = {  // the name, shown whole on every page
        {"NEW.HEX", true}, {"GOOD_SMALL.HEX", true}, {"GOOD_MEDIUM.HEX", true}, {"WWWWWWWW.HEX", true},
        {"zx917_firmware_2026_final.HEX", true},
        {"ZX917_FIRMWARE_RELEASE_CANDIDATE_2026_A0300_FINAL.HEX", false}};
    for (const auto& [full, whole] : names) {
        SCOPED_TRACE(full.toStdString());
        WizardRig r;
        const qreal designed = r.w().NewFirmFile[2]->font().pointSizeF();
        ui::SetCaption(r.w().NewFirmFile[2], full);
        for (int n : {2, 3, 4, 5}) {
            r.w().GoToPage(n);
            const ui::NameLabel* l = r.w().NewFirmFile[n];
            const QString shown = QString(l->text()).remove('\n');
            const QFontMetrics fm(l->font());
            for (const QString& line : l->text().split('\n')) EXPECT_LE(fm.horizontalAdvance(line), l->contentsRect().width()) << n;
            EXPECT_TRUE(l->font().pointSizeF() >= ui::NameLabel::kSmallestPointSize && l->font().pointSizeF() <= designed);
            EXPECT_EQ(std::make_tuple(l->toolTip(), l->name()), std::make_tuple(full, full));
            // Whole, else elided in the middle.
            EXPECT_TRUE(whole ? shown == full : shown.contains(QChar(0x2026)) && shown.startsWith("ZX917_") && shown.endsWith("FINAL.HEX")) << shown.toStdString();
            int brackets = 0;
            for (const QWidget* b : l->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Drawn, not labels: a screen reader hears the name whole, with its revision.
                if (!b->objectName().startsWith("Label5_") || qobject_cast<const QLabel*>(b)) continue;
                ++brackets;
                EXPECT_FALSE(l->geometry().intersects(b->geometry())) << b->objectName().toStdString();
            }
            EXPECT_EQ(brackets, 2);
        }
    }
}

// Enter answers a question with its default: Cancel for the dangerous ones, else OK.
TEST(Wizard_Pages, EnterAnswersEachQuestionWithItsDefault) {
    for (const bool cancelByDefault : {true, false}) {
        ui::QtDialogs dialogs;
        QTimer::singleShot(0, [] { test::pressKey(QApplication::activeModalWidget(), Qt::Key_Return); });
        EXPECT_EQ(dialogs.question(QuestionId::Other, "OK to continue?", cancelByDefault, ""), !cancelByDefault);
        bool answered = false, ok = cancelByDefault;
        dialogs.questionThen(QuestionId::Quit, "OK to quit the download?", cancelByDefault, [&](bool a) { answered = true, ok = a; });
        ASSERT_TRUE(test::pressKey(QApplication::activeModalWidget(), Qt::Key_Return));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000)) << "no answer within 5 s";
        EXPECT_EQ(ok, !cancelByDefault);
    }
}

}  // namespace
}  // namespace zx917
