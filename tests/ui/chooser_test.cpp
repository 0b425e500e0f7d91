// The file chooser: its first opening, the listing and its pattern, the key filters, the
// check of a file, "&Open" and "&Cancel", reopening, and its recovery from a lost folder.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QPushButton>

#include "support/chooser_rig.h"
#include "support/wizard_rig.h"

namespace zx917 {
namespace {

using test::ChooserRig;
using test::DownloadFile;
using Shown = test::FakeDialogs::Shown;

// Keys go to the focus widget as a keyboard sends them; pasted text gives what typing it gives.
// (The rules themselves are tested without a window.)
TEST(Chooser_Keys, TypedAndPastedAlike) {
    struct Case {
        const char* name;
        bool typeBox;
        QString text;
        QString result;
    };
    const Case cases[] = {
        {"name box", false, "a b*.hex", "AB.HEX"},
        {"name box separators", false, "a/b:c\\d", "ABCD"},
        {"type box", true, "s* x", "S*X"},
        {"type box limit", true, "ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserRig r;
        auto& ch = r.open();
        QWidget* box = c.typeBox ? static_cast<QWidget*>(ch.RetFile) : ch.FileName;
        QLineEdit* text = c.typeBox ? ch.RetFile->lineEdit() : ch.FileName;
        text->clear();
        r.type(box, c.text);
        EXPECT_EQ(text->text(), c.result) << "typed";
        text->clear();
        QApplication::clipboard()->setText(c.text);
        r.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(text->text(), c.result) << "pasted";
    }
    // Backspace is always taken, also in a full type box.
    ChooserRig r;
    auto& ch = r.open();
    ch.RetFile->lineEdit()->setText("ABCDEFGHIJKL");
    r.type(ch.RetFile, "Z");
    r.key(Qt::Key_Backspace);
    r.type(ch.RetFile, "z");
    EXPECT_EQ(ch.RetFile->currentText(), "ABCDEFGHIJKZ");
}

TEST(Chooser_Check, FirmRevInfoOutcomes) {
    struct Case {
        const char* name;
        std::string current;
        std::string file;  // content's revision; empty: not a download file
        bool create;       // false: the name is typed for a file that does not exist
        std::deque<bool> answers;
        bool accepted;
        std::vector<Shown> shown;
    };
    const std::string hw =
        "To download this firmware, you need to change the hardware.\r\nDid you change the "
        "hardware?";
    const Case cases[] = {
        {"same hardware", "A.01.02", "A.02.00", true, {}, true, {}},
        {"other hardware, OK",
         "B.01.02",
         "A.02.00",
         true,
         {true},
         true,
         {{"beep", ""}, {"question", hw}}},
        {"other hardware, Cancel",
         "B.01.02",
         "A.02.00",
         true,
         {false},
         false,
         {{"beep", ""}, {"question", hw}}},
        {"unknown instrument revision: never asked", "?.??.??", "C.02.00", true, {}, true, {}},
        {"not a download file",
         "A.01.02",
         "",
         true,
         {},
         false,
         {{"beep", ""}, {"critical", "This is not the download file."}}},
        {"no such file",
         "A.01.02",
         "A.02.00",
         false,
         {},
         false,
         {{"beep", ""}, {"critical", "Could not read file."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserRig r;
        r.app.CurrentRevision = c.current;
        if (c.create) {
            if (c.file.empty()) {
                r.folder.write("HEX/F.HEX", test::NotADownloadFile());
            } else {
                r.folder.write("HEX/F.HEX", DownloadFile(c.file));
            }
        }
        auto& ch = r.open();
        r.dialogs.answers = c.answers;
        r.type(ch.FileName, "f.hex");
        r.key(Qt::Key_Return);
        EXPECT_EQ(r.dialogs.shown, c.shown);
        EXPECT_EQ(ch.OpenCom->isEnabled(), c.accepted);
        EXPECT_EQ(ch.FirmRev2->text(), c.accepted ? QString::fromStdString(c.file) : "");
        EXPECT_EQ(ch.FileName->text(), c.accepted ? "F.HEX" : "");
    }
}

// Names on Linux: shown in upper case, opened as they are on disk.
TEST(Chooser_Names, UpperCaseResolvesToTheRealFile) {
    ChooserRig r;
    r.folder.write("HEX/lower.hex", DownloadFile("A.02.00"));
    r.folder.write("HEX/two.hex", DownloadFile("A.03.00"));
    r.folder.write("HEX/TWO.HEX", DownloadFile("A.04.00"));       // the exact name wins
    r.folder.write("HEX/\xff\xfe.hex", DownloadFile("A.05.00"));  // not valid UTF-8
    auto& c = r.open();
    const std::vector<std::pair<std::string, std::string>> picks = {{"LOWER.HEX", "lower.hex"},
                                                                    {"TWO.HEX", "TWO.HEX"}};
    for (const auto& [shown, real] : picks) {
        SCOPED_TRACE(shown);
        r.pick(QString::fromStdString(shown));
        EXPECT_TRUE(c.OpenCom->isEnabled());
        EXPECT_EQ(c.joinCurrent(QString::fromStdString(shown)), r.hex() + "/" + real);
    }
    EXPECT_EQ(c.FirmRev2->text(), "A.04.00");
    EXPECT_EQ(r.listed().count("TWO.HEX"), 1);  // one entry, one file
    // The name that is not valid text is listed, checked and opened.
    QString odd;
    for (const QString& s : r.listed()) {
        if (!s.contains("LOWER") && !s.contains("TWO")) odd = s;
    }
    ASSERT_FALSE(odd.isEmpty());
    r.pick(odd);
    EXPECT_EQ(c.FirmRev2->text(), "A.05.00");
    QTest::mouseClick(c.OpenCom, Qt::LeftButton);
    EXPECT_EQ(r.app.FilePath, r.hex() + "/\xff\xfe.hex");
    EXPECT_TRUE(r.dialogs.shown.empty());
}

TEST(Chooser_Recovery, FolderGoneWhileOpen) {
    ChooserRig r;
    const std::string sub = r.hex() + "/sub";
    std::filesystem::create_directory(sub);
    auto& c = r.open();
    // The folder list shows "sub"; it disappears before it is double-clicked.
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < c.dirlist->count(); ++i) {
        if (c.dirlist->item(i)->text().trimmed() == "sub") item = c.dirlist->item(i);
    }
    ASSERT_NE(item, nullptr);
    std::filesystem::remove(sub);
    c.dirlist->setCurrentItem(item);
    c.dirlist->setFocus(Qt::MouseFocusReason);
    r.key(Qt::Key_Return);
    EXPECT_EQ(r.dialogs.shown, (std::vector<Shown>{{"critical", "Could not read file."}}));
    EXPECT_EQ(c.dirlist->path(), r.hex());
    // The folder shown is the one highlighted again.
    ASSERT_NE(c.dirlist->currentItem(), nullptr);
    EXPECT_EQ(c.dirlist->currentItem()->text().trimmed(), "HEX");
    // Entering a folder that is there lists it.
    std::filesystem::create_directory(sub);
    r.folder.write("HEX/sub/IN.HEX", std::string("x"));
    ASSERT_TRUE(c.dirlist->setPath(sub));
    EXPECT_EQ(r.listed(), QStringList({"IN.HEX"}));
}

}  // namespace
}  // namespace zx917
