// The file chooser: the key filters, the check of a file and what "&Open" hands over, Linux
// names and places, and its recovery from a folder that is gone or unreadable.

#include <QClipboard>
#include <QDir>
#include <QScrollBar>

#include "support/chooser_rig.h"
#include "support/wizard_rig.h"
#include "ui/chooser/folder_files.h"
#include "ui/chooser/volumes.h"

namespace zx917 {
namespace {

using test::ChooserRig;
using test::DownloadFile;
using Shown = test::FakeDialogs::Shown;

// Enter on the name checks the file; "&Open" is enabled only by a check that accepted it.
TEST(Chooser_Check, FirmRevInfoOutcomes) {
    struct Case {
        const char* name;
        std::string current, file;  // the instrument's revision; the file's (empty: not ours)
        bool create;                // false: the name is typed for a file that does not exist
        std::deque<bool> answers;
        bool accepted;
        std::vector<Shown> shown;
    };
    const Shown hw{"question", "To download this firmware, you need to change the hardware.\r\nDid you change the hardware?"};
    const Shown beep{"beep", ""};
    const Case cases[] = {
        {"same hardware", "A.01.02", "A.02.00", true, {}, true, {}},
        {"other hardware, OK", "B.01.02", "A.02.00", true, {true}, true, {beep, hw}},
        {"other hardware, Cancel", "B.01.02", "A.02.00", true, {false}, false, {beep, hw}},
        {"unknown instrument revision: never asked", "?.??.??", "C.02.00", true, {}, true, {}},
        {"not a download file", "A.01.02", "", true, {}, false, {beep, {"critical", "This is not the download file."}}},
        {"no such file", "A.01.02", "A.02.00", false, {}, false, {beep, {"critical", "Could not read file."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserRig r;
        r.app.CurrentRevision = c.current;
        if (c.create && c.file.empty()) r.folder.write("HEX/F.HEX", test::NotADownloadFile());
        if (c.create && !c.file.empty()) r.folder.write("HEX/F.HEX", DownloadFile(c.file));
        auto& ch = r.open();
        r.dialogs.answers = c.answers;
        r.type(ch.FileName, "f.hex");
        r.key(Qt::Key_Return);
        EXPECT_TRUE(ch.isVisible());  // Enter only checks
        EXPECT_EQ(r.dialogs.shown, c.shown);
        EXPECT_EQ(std::make_tuple(ch.OpenCom->isEnabled(), ch.FirmRev2->text(), ch.FileName->text(), ch.SignatureInfo->text()),
                  std::make_tuple(c.accepted, c.accepted ? QString::fromStdString(c.file) : "", c.accepted ? "F.HEX" : "", c.accepted ? "Not signed" : ""));
        if (!c.accepted) continue;
        EXPECT_EQ(ch.focusWidget(), ch.OpenCom);
        r.key(Qt::Key_Return);  // a second Enter opens
        ASSERT_TRUE(r.chosen);
        EXPECT_EQ(std::make_tuple(r.chosen->path, r.chosen->revision.str()), std::make_tuple(r.hex() + "/F.HEX", c.file));
    }
}

// Whatever the engineer does after a check, "&Open" hands over only the file that check
// accepted, with its revision; and a cancelled chooser keeps the earlier choice.
TEST(Chooser_Open, OnlyTheFileTheLastCheckAccepted) {
    const std::pair<const char*, std::function<void(ChooserRig&)>> cases[] = {
        {"nothing", nullptr},
        {"the name edited to another file", [](ChooserRig& r) { r.chooser->FileName->selectAll(), r.type(r.chooser->FileName, "other.hex"); }},
        {"a letter typed and taken back", [](ChooserRig& r) { r.type(r.chooser->FileName, "x"), r.key(Qt::Key_Backspace); }},
        {"a subfolder entered", [](ChooserRig& r) { r.enterFolder("SUB"); }},
        {"the drive shown picked again", [](ChooserRig& r) { emit r.chooser->drvlist->activated(r.chooser->drvlist->currentIndex()); }},
        {"another drive picked", [](ChooserRig& r) {
             const std::string other = r.folder.path() + "/other";
             std::filesystem::create_directory(other);
             QComboBox* drives = r.chooser->drvlist;
             drives->addItem("other", QByteArray::fromStdString(other));
             drives->setCurrentIndex(drives->count() - 1);
             emit drives->activated(drives->count() - 1);
             EXPECT_EQ(r.chooser->dirlist->path(), other);
         }},
    };
    for (const auto& [name, after] : cases) {
        SCOPED_TRACE(name);
        const bool open = after == nullptr || std::string(name).starts_with("a letter") || std::string(name).starts_with("the drive");
        ChooserRig r;
        r.folder.write("HEX/SMALL.HEX", DownloadFile("A.02.00"));
        r.folder.write("HEX/OTHER.HEX", DownloadFile("B.01.00"));
        std::filesystem::create_directory(r.hex() + "/SUB");
        auto& ch = r.open();
        r.pick("SMALL.HEX");
        ASSERT_TRUE(ch.OpenCom->isEnabled());
        if (after) after(r);
        EXPECT_EQ(ch.OpenCom->isEnabled(), open);
        QTest::mouseClick(ch.OpenCom, Qt::LeftButton);
        EXPECT_EQ(std::make_tuple(ch.isVisible(), r.chosen ? r.chosen->path + " " + r.chosen->revision.str() : "", r.dialogs.shown.size()),
                  std::make_tuple(!open, open ? r.hex() + "/SMALL.HEX A.02.00" : "", std::size_t{0}));
        if (!open) continue;
        // Reopened: where the file was, with it checked; Cancel keeps it.
        auto& again = r.open();
        EXPECT_EQ(std::make_tuple(again.FileName->text(), again.OpenCom->isEnabled()), std::make_tuple(QString("SMALL.HEX"), true));
        r.pick("OTHER.HEX");
        QTest::mouseClick(again.CanselCom, Qt::LeftButton);
        EXPECT_EQ(r.chosen->path, r.hex() + "/SMALL.HEX");
    }
}

// Linux names: any length, sorted without case and with numbers by value, a long one elided in
// the middle with its whole name as tooltip; a name shown in upper case opens the real file, an
// exact match first, a name that is not UTF-8 too.
TEST(Chooser_Linux, NamesAsTheyAreOnDisk) {
    ChooserRig r;
    for (const auto& [name, rev] : std::vector<std::pair<std::string, std::string>>{
             {"ZX917_A0210.HEX", "A.02.10"}, {"good_small.HEX", "A.02.00"}, {"ZX917_A0209.HEX", "A.02.09"},
             {"two.hex", "A.03.00"}, {"TWO.HEX", "A.04.00"}, {"\xff\xfe.hex", "A.05.00"},
             {"zx917_firmware_release_candidate_2026-12-01_A0300_final.HEX", "A.03.01"}})
        r.folder.write("HEX/" + name, DownloadFile(rev));
    auto& c = r.open();
    QStringList listed = r.listed();
    ASSERT_EQ(listed.size(), 6);
    EXPECT_EQ(listed.mid(0, 2), QStringList({"GOOD_SMALL.HEX", "TWO.HEX"}));
    EXPECT_EQ(listed.mid(2, 3), QStringList({"ZX917_A0209.HEX", "ZX917_A0210.HEX",
                                             "ZX917_FIRMWARE_RELEASE_CANDIDATE_2026-12-01_A0300_FINAL.HEX"}));
    const auto longOne = c.File->findItems("ZX917_FIRMWARE", Qt::MatchStartsWith).front();
    EXPECT_EQ(std::make_tuple(longOne->toolTip(), c.File->textElideMode(), c.File->horizontalScrollBar()->maximum()), std::make_tuple(longOne->text(), Qt::ElideMiddle, 0));
    for (const auto& [shown, real, rev] : std::vector<std::tuple<QString, std::string, QString>>{
             {"GOOD_SMALL.HEX", "good_small.HEX", "A.02.00"}, {"TWO.HEX", "TWO.HEX", "A.04.00"},
             {listed[5], "\xff\xfe.hex", "A.05.00"}}) {
        r.pick(shown);
        EXPECT_EQ(std::make_tuple(c.FirmRev2->text(), c.joinCurrent(shown)), std::make_tuple(rev, r.hex() + "/" + real));
    }
    QTest::mouseClick(c.OpenCom, Qt::LeftButton);
    EXPECT_EQ(r.chosen->path, r.hex() + "/\xff\xfe.hex");
    EXPECT_TRUE(r.dialogs.shown.empty());
}

// A folder gone at load, gone while open, or unreadable: "Could not read file.", an empty
// list, and a folder the engineer can go on from; nothing of an earlier choice is handed over.
TEST(Chooser_Recovery, LostOrUnreadableFolders) {
    const char* cases[] = {"gone at load", "gone while open", "unreadable"};
    for (const std::string how : cases) {
        SCOPED_TRACE(how);
        ChooserRig r;
        r.folder.write("AT_HOME.HEX", std::string("x"));
        const std::string sub = r.hex() + "/SUB";
        std::filesystem::create_directory(sub);
        r.folder.write("HEX/SUB/X.HEX", DownloadFile("A.05.00"));
        r.listFiles = [sub, how](const std::string& folder) -> std::optional<std::vector<std::string>> {
            if (how == "unreadable" && folder == sub) return std::nullopt;
            return ui::PlainFiles(folder);
        };
        if (how == "gone at load") r.app.HexFolder = r.folder.path() + "/gone";
        auto& c = r.open();
        if (how == "gone while open") std::filesystem::remove_all(sub);
        if (how != "gone at load") r.enterFolder("SUB");
        EXPECT_EQ(r.dialogs.shown, (std::vector<Shown>{{"critical", "Could not read file."}}));
        const std::string at = how == "gone at load" ? r.folder.path() : how == "unreadable" ? sub : r.hex();
        EXPECT_EQ(std::make_tuple(c.dirlist->path(), r.listed(), c.OpenCom->isEnabled()),
                  std::make_tuple(at, how == "gone at load" ? QStringList({"AT_HOME.HEX"}) : QStringList(), false));
        QTest::mouseClick(c.CanselCom, Qt::LeftButton);
        EXPECT_FALSE(r.chosen);
    }
}

}  // namespace
}  // namespace zx917
