// The chooser on an engineer's Linux laptop: a browser's long file names listed, sorted and
// opened by clicks; the drive list leading back to the hidden download folder and to home.
#include <gtest/gtest.h>

#include <QDir>
#include <QScrollBar>

#include "support/chooser_rig.h"
#include "support/wizard_rig.h"
#include "ui/chooser/volumes.h"

namespace zx917 {
namespace {

using test::ChooserRig;
using test::DownloadFile;

std::string canonical(const std::string& folder) {
    return std::filesystem::weakly_canonical(folder).string();
}

TEST(Chooser_Linux, LongNamesListedInNaturalOrderAndOpenedByClicks) {
    ChooserRig r;
    // Written out of order: the file system's order is not the list's.
    r.folder.write("HEX/ZX917_A0210.HEX", DownloadFile("A.02.10"));
    r.folder.write("HEX/good_small.HEX", DownloadFile("A.02.00"));
    r.folder.write("HEX/ZX917_A0209.HEX", DownloadFile("A.02.09"));
    r.folder.write("HEX/good_medium.HEX", DownloadFile("A.02.01"));
    auto& c = r.open();
    EXPECT_EQ(r.listed(), QStringList({"GOOD_MEDIUM.HEX", "GOOD_SMALL.HEX", "ZX917_A0209.HEX",
                                       "ZX917_A0210.HEX"}));
    r.pick("GOOD_SMALL.HEX");
    EXPECT_EQ(c.FileName->text(), "GOOD_SMALL.HEX");
    EXPECT_EQ(c.FirmRev2->text(), "A.02.00");
    ASSERT_TRUE(c.OpenCom->isEnabled());
    QTest::mouseClick(c.OpenCom, Qt::LeftButton);
    EXPECT_EQ(c.result(), QDialog::Accepted);
    EXPECT_EQ(r.app.FilePath, r.hex() + "/good_small.HEX");
    EXPECT_EQ(r.app.SelectedRevision.str(), "A.02.00");
    EXPECT_TRUE(r.dialogs.shown.empty());

    // A name wider than the list gives way in the middle, with the whole name as tooltip; the
    // name box takes it whole.
    const std::string longName = "zx917_firmware_release_candidate_2026-12-01_A0300_final.HEX";
    r.folder.write("HEX/" + longName, DownloadFile("A.03.00"));
    auto& again = r.open();
    const auto found = again.File->findItems("ZX917_FIRMWARE", Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front()->toolTip(), found.front()->text());
    EXPECT_EQ(again.File->textElideMode(), Qt::ElideMiddle);
    EXPECT_LE(again.File->visualItemRect(found.front()).right(), again.File->viewport()->width());
    EXPECT_EQ(again.File->horizontalScrollBar()->maximum(), 0);
    again.FileName->clear();
    r.type(again.FileName, QString::fromStdString(longName));
    r.key(Qt::Key_Return);
    EXPECT_EQ(again.FirmRev2->text(), "A.03.00");
    r.key(Qt::Key_Return);  // "&Open" has the focus
    EXPECT_EQ(r.app.FilePath, r.hex() + "/" + longName);
}

TEST(Chooser_Linux, DriveListReachesTheDownloadAndHomeFolders) {
    ChooserRig r;
    std::filesystem::create_directories(r.hex() + "/SUB");
    std::filesystem::create_directories(r.hex() + "/.hidden");
    auto& c = r.open();
    ASSERT_GE(c.drvlist->count(), 3);  // two places and at least one volume
    EXPECT_EQ(c.drvlist->itemText(0), "Download files (HEX)");
    EXPECT_EQ(c.drvlist->itemText(1), "Home folder");
    EXPECT_EQ(c.drvlist->itemData(0, Qt::ToolTipRole).toString().toStdString(),
              canonical(r.hex()));
    // The chooser starts in the download folder and says so.
    EXPECT_EQ(c.drvlist->currentIndex(), 0);
    for (int i = 0; i < c.dirlist->count(); ++i)
        EXPECT_NE(c.dirlist->item(i)->text().trimmed(), ".hidden");

    r.enterFolder("SUB");
    ASSERT_EQ(c.dirlist->path(), canonical(r.hex() + "/SUB"));
    r.type(c.FileName, "x");
    // Keys to the drive list, as an engineer without a mouse goes: down to home, up again.
    c.drvlist->setFocus(Qt::TabFocusReason);
    r.key(Qt::Key_Down);
    EXPECT_EQ(c.drvlist->currentIndex(), 1);
    EXPECT_EQ(c.dirlist->path(), canonical(QDir::homePath().toStdString()));
    EXPECT_EQ(c.FileName->text(), "");
    r.key(Qt::Key_Up);
    EXPECT_EQ(c.dirlist->path(), canonical(r.hex()));
    EXPECT_TRUE(r.dialogs.shown.empty());
}

}  // namespace
}  // namespace zx917
