// The service record from the wizard, with the real program: a record that cannot be written
// is said after the result, once, and the next attempt is recorded; another program holding the
// file never freezes the window.
#include <QProcess>

#include "history/service_record.h"
#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using test::E2e;
using test::kStep;
using test::ModalAnswerer;
using test::SimProcess;

const char* kNotRecorded = "This download attempt is not in the service record";

// Identifies, chooses the file and executes; the questions answered OK.
void download(E2e& e, ModalAnswerer& answer, const std::string& file, int page) {
    ASSERT_TRUE(e.toPage3(file));
    answer.answers = {true};
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(page, 60000));
    ASSERT_TRUE(test::waitFor("the boxes answered",
                              [] { return QApplication::activeModalWidget() == nullptr; }, kStep));
}

// A file that is not ours: the first attempt fails at the instrument; its result, then our box.
// With the file gone, the next attempt in the same window is recorded.
TEST(E2e_Record, NotWritableSaidAfterTheResultAndTheNextAttemptRecorded) {
    gen::TempDir dir;
    const std::string record = dir.path() + "/history.sqlite";
    QProcess::execute("sqlite3", {QString::fromStdString(record),
                                  "CREATE TABLE notes (t TEXT); PRAGMA application_id = 7;"});
    ASSERT_TRUE(std::filesystem::exists(record));
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    auto sim = std::make_unique<SimProcess>(dir.path(), QStringList{"--fault", "abort:DL:5"});
    ASSERT_TRUE(sim->ready());
    ModalAnswerer answer;
    E2e e(sim->link(), 1000, record);
    download(e, answer, file, 0);
    ASSERT_EQ(answer.texts.size(), 3u);
    EXPECT_EQ(answer.texts[0], "OK to start the download?");
    EXPECT_EQ(answer.texts[1], "Download failed.");  // the result first, as it was
    EXPECT_NE(answer.texts[2].find(kNotRecorded), std::string::npos) << answer.texts[2];
    EXPECT_NE(answer.texts[2].find("NEW.HEX"), std::string::npos);
    EXPECT_NE(answer.texts[2].find("belongs to another program"), std::string::npos);

    // The file made writable again, the instrument switched off and on: the next attempt is
    // recorded, and nothing more is said.
    std::filesystem::remove(record);
    sim.reset();
    sim = std::make_unique<SimProcess>(dir.path(), QStringList{});
    ASSERT_TRUE(sim->ready());
    answer.texts.clear();
    download(e, answer, file, 5);
    EXPECT_EQ(answer.texts, std::vector<std::string>{"OK to start the download?"});
    std::string error;
    const auto rows = ServiceRecord::Read(record, {}, error);
    ASSERT_TRUE(rows && rows->size() == 1) << error;
    EXPECT_EQ(rows->front().outcome, "success");
}

// Another program holds a write lock on the record for 20 s while the wizard identifies and
// downloads: the window's event loop keeps turning (no gap much over the 2 s the wizard waits),
// the download is the same, and the engineer is told after the result.
TEST(E2e_Record, LockedRecordNeverFreezesTheWizard) {
    gen::TempDir dir;
    const std::string record = dir.path() + "/history.sqlite";
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(), {"--expect", QString::fromStdString(file)});
    ASSERT_TRUE(sim.ready());
    QProcess locker;
    locker.start("python3", {"-c",
                             "import sqlite3, sys, time\n"
                             "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                             "db.execute('BEGIN EXCLUSIVE')\n"
                             "print('locked', flush=True)\n"
                             "time.sleep(20)\n",
                             QString::fromStdString(record)});
    ASSERT_TRUE(locker.waitForReadyRead(10000)) << "no lock";
    ModalAnswerer answer;
    E2e e(sim.link(), 1000, record);
    QElapsedTimer turns;
    qint64 longest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longest = std::max(longest, turns.restart());
    });
    turns.start();
    watch.start(10);
    QElapsedTimer whole;
    whole.start();
    download(e, answer, file, 5);
    watch.stop();
    EXPECT_LT(longest, 2600) << "the event loop stood still for " << longest << " ms";
    EXPECT_LT(whole.elapsed(), 15000);  // done while the lock is still held
    ASSERT_EQ(answer.texts.size(), 2u);
    EXPECT_EQ(answer.texts[0], "OK to start the download?");
    EXPECT_NE(answer.texts[1].find(kNotRecorded), std::string::npos) << answer.texts[1];
    EXPECT_NE(answer.texts[1].find("locked"), std::string::npos) << answer.texts[1];
    const std::string report = sim.stop();
    EXPECT_NE(report.find("\"verdict\": \"success\""), std::string::npos);
    locker.kill();
    locker.waitForFinished();
}

}  // namespace
}  // namespace zx917
