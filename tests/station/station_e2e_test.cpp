// The station offscreen against zx917-sim instruments on pseudo-terminals: each row's download
// is a real zx917-download process; the rows end each with its own verdict, and the service
// record holds each attempt with the front end "station".

#include <QDate>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "history/service_record.h"
#include "station/station_window.h"
#include "support/fake_dialogs.h"
#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using station::RowState;
using test::kStep;
using test::SimProcess;
using Shown = test::FakeDialogs::Shown;

// An instrument with its own serial number, on a pseudo-terminal in its own folder.
std::unique_ptr<SimProcess> instrument(const std::string& root, int n, QStringList more = {}) {
    const std::string dir = root + "/sim" + std::to_string(n);
    std::filesystem::create_directories(dir);
    return std::make_unique<SimProcess>(dir, QStringList{"--revision", "A.01.02", "--identity", QString("Quorvex,ZX917,SN%1,FW").arg(1000 + n)} + more);
}

// A batch of FILE on these instruments (their links), recorded in the folder's service record.
struct Station {
    Station(const gen::TempDir& dir, const std::string& file, std::vector<std::string> ports, std::deque<bool> answers = {},
            const std::function<void(station::StationOptions&)>& set = {}, QString tool = {}, bool fastTicks = false) {
        InitMessages(texts);
        dialogs.answers = std::move(answers);
        options.file = file;
        options.start = true;
        options.history = dir.path() + "/history.sqlite";
        options.ports = std::move(ports);
        if (set) set(options);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZX917_TICK_MS", "40");  // for the test build: a silent instrument's 84 s pass in seconds
        if (tool.isEmpty()) tool = QString::fromStdString(test::kBuildDir + "/tools/zx917-download" + (fastTicks ? "-fasttick" : ""));
        window = std::make_unique<station::StationWindow>(station::StationParts{
            .options = options,
            .downloadTool = tool,
            .runEnvironment = env,
            .dialogs = dialogs,
            .systemPorts = [] { return std::vector<SystemPort>{}; },
            .trust = {options.requireSignature ? SignaturePolicy::Require : SignaturePolicy::Prefer, {}},
            .workOrder = options.workOrder.empty() ? std::nullopt : station::ReadWorkOrder(options.workOrder, why),
            .settingsFile = dir.path() + "/station.conf",
            .poll = std::chrono::milliseconds(300),
            .cancelGrace = std::chrono::milliseconds(500)});
        window->show();
    }
    std::string why;  // a work order's that cannot be read
    const station::RowView& row(int i) const { return window->row(i); }
    ::testing::AssertionResult allEnded(int ms) {
        return test::waitFor("every row's verdict", [&] {
            for (int i = 0; i < window->rows(); ++i) if (row(i).state == RowState::Waiting || !station::Idle(row(i).state)) return false;
            return window->quiet();
        }, ms);
    }
    // The outcomes in the service record, sorted.
    std::vector<std::string> outcomes() const {
        std::string error;
        std::vector<std::string> out;
        for (const Attempt& a : ServiceRecord::Read(options.history, {}, error).value_or(std::vector<Attempt>{})) {
            EXPECT_EQ(a.frontEnd, "station");
            out.push_back(a.outcome);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    station::StationOptions options;
    test::FakeDialogs dialogs;
    TextTables texts;
    std::unique_ptr<station::StationWindow> window;
};

// The questions a run would ask are the station's: the hardware question once for the batch,
// the newer-or-equal rule by its tick box; never a blanket yes.
TEST(E2e_Station, QuestionsAnsweredByTheStationsSettings) {
    const std::tuple<const char*, bool, std::deque<bool>, RowState, std::string, int> cases[] = {
        // both instruments' revision, "also newer", the engineer's answers, each row's verdict,
        // how often the hardware question was asked
        {"B.01.00", false, {true}, RowState::Done, "done: A.02.00 confirmed", 1},
        {"B.01.00", false, {false}, RowState::Skipped, "skipped: the firmware needs other hardware", 1},
        {"A.02.00", false, {}, RowState::Skipped, "skipped: the instrument is at A.02.00, the file's revision or newer", 0},
        {"A.02.00", true, {}, RowState::Done, "done: A.02.00 confirmed", 0},
    };
    for (const auto& [revision, alsoNewer, answers, state, result, asked] : cases) {
        SCOPED_TRACE(std::string(revision) + (alsoNewer ? ", also newer" : ""));
        gen::TempDir dir;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
        auto one = instrument(dir.path(), 1, {"--revision", revision}), two = instrument(dir.path(), 2, {"--revision", revision});
        Station s(dir, file, {one->link(), two->link()}, answers, [&](auto& o) { o.alsoNewer = alsoNewer; });
        ASSERT_TRUE(s.allEnded(120000));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(s.row(i).state, state) << s.row(i).result;
            EXPECT_TRUE(s.row(i).result.starts_with(result)) << s.row(i).result;
        }
        EXPECT_EQ(std::count(s.dialogs.cancelDefaults.begin(), s.dialogs.cancelDefaults.end(), s.texts.MessageTable[kMsgHardwareChange]), asked);
        const std::string outcome = state == RowState::Done ? "success" : "cancelled";
        EXPECT_EQ(s.outcomes(), (std::vector<std::string>{outcome, outcome}));
    }
}

// What a label's QR code says, read back from its PDF by pdftoppm and zbarimg.
std::string qrOf(const std::string& pdf) {
    if (std::system(("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + pdf + "'").c_str()) != 0) return "no image";
    std::unique_ptr<FILE, decltype(&pclose)> in(popen(("zbarimg -q --raw '" + pdf + ".png'").c_str(), "r"), &pclose);
    std::string said(256, '\0');
    said.resize(in ? std::fread(said.data(), 1, said.size(), in.get()) : 0);
    return said;
}

// The words tesseract reads in a picture.
std::string ocrOf(const QImage& image, const std::string& png) {
    if (!image.save(QString::fromStdString(png))) return "not saved";
    std::unique_ptr<FILE, decltype(&pclose)> in(popen(("tesseract '" + png + "' - --psm 6 2>/dev/null").c_str(), "r"), &pclose);
    std::string said(4096, '\0');
    said.resize(in ? std::fread(said.data(), 1, said.size(), in.get()) : 0);
    return said;
}

// Eight instruments at once: a silent one and three aborting ones fail alone, each with its
// reason; the four good ones hold every record. One is on a stable by-id name: its column shows
// its end. The board reads PASS and FAIL from across the bench: a screenshot a quarter the size
// still reads them. A failure stays red until the operator acknowledges it.
TEST(E2e_Station, EightAtOnceEachWithItsOwnVerdictReadFromAfar) {
    gen::TempDir dir;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    test::Pty silent;  // a line nobody answers on
    std::vector<std::unique_ptr<SimProcess>> units;
    std::vector<std::string> ports = {silent.path()};
    for (int n = 2; n <= 4; ++n) units.push_back(instrument(dir.path(), n, {"--fault", "abort:DL:5:1"}));
    for (int n = 5; n <= 8; ++n) units.push_back(instrument(dir.path(), n, {"--expect", QString::fromStdString(file)}));
    for (const auto& u : units) ports.push_back(u->link());
    const std::string byId = dir.path() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0";
    std::filesystem::create_directories(dir.path() + "/serial/by-id");
    std::filesystem::create_symlink(ports[7], byId);
    ports[7] = byId;
    std::filesystem::create_directory(dir.path() + "/labels");
    Station s(dir, file, ports, {}, [&](auto& o) { o.labels = dir.path() + "/labels"; }, {}, true);
    auto* table = s.window->findChild<QTableWidget*>();
    ASSERT_TRUE(test::waitFor("the port's name given way at its start", [&] {
        const QString shown = table->item(7, 0)->text();
        return shown.startsWith(QChar(0x2026)) && shown.endsWith("UART_A1B2C3D4-if00-port0");
    }, kStep)) << table->item(7, 0)->text().toStdString() << " in " << table->columnWidth(0) << " px";
    EXPECT_EQ(table->item(7, 0)->toolTip().toStdString(), byId);
    ASSERT_TRUE(s.allEnded(120000));
    EXPECT_EQ(std::make_tuple(s.row(0).state, s.row(0).result), std::make_tuple(RowState::Failed, std::string("failed: the instrument did not answer")));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s.row(i).state, RowState::Failed);
        EXPECT_TRUE(s.row(i).result.starts_with("failed: aborted by instrument")) << s.row(i).result;
    }
    for (int i = 4; i <= 7; ++i) {
        EXPECT_EQ(std::make_tuple(s.row(i).state, s.row(i).serial), std::make_tuple(RowState::Done, "SN" + std::to_string(1001 + i))) << s.row(i).result;
        EXPECT_NE(units[static_cast<std::size_t>(i - 1)]->stop().find("\"verdict\": \"success\""), std::string::npos);
        // Its label: the serial number, the revision, the date and the attempt, as the QR code says them.
        const std::string text = s.row(i).serial + " A.02.00 " + QDate::currentDate().toString(Qt::ISODate).toStdString() + " #" + std::to_string(s.row(i).attempt);
        EXPECT_EQ(qrOf(dir.path() + "/labels/" + s.row(i).serial + "-" + std::to_string(s.row(i).attempt) + ".pdf"), text + "\n");
    }
    EXPECT_EQ(s.outcomes(), (std::vector<std::string>{"aborted_by_instrument", "aborted_by_instrument", "aborted_by_instrument", "failed",
                                                      "success", "success", "success", "success"}));
    EXPECT_TRUE(s.window->summaryText().startsWith("Done 4, failed 4 (3 aborted by instrument, 1 no answer), skipped 0") &&
                s.window->summaryText().contains("First-pass yield 57 % (4 of 7 units)")) << s.window->summaryText().toStdString();
    EXPECT_TRUE(s.dialogs.shown.empty());

    // Each word at least a tenth of the window's height; read by OCR, word by word, from the
    // window scaled to a quarter (and back up for the reader: what is left is what a quarter holds).
    const auto word = [](int i) { return std::string(i < 4 ? "FAIL" : "PASS"); };
    ASSERT_TRUE(test::waitFor("the board painted", [&] {
        for (int i = 0; i < 8; ++i) if (!s.window->board->tile(i)->accessibleName().contains(QString::fromStdString(word(i)))) return false;
        return true;
    }, kStep));
    const QImage shot = s.window->grab().toImage();
    const QImage quarter = shot.scaled(shot.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int i = 0; i < 8; ++i) {
        station::SlotTile* tile = s.window->board->tile(i);
        EXPECT_GE(tile->wordPixels() * 10, s.window->height()) << "tile " << i << " in a window " << s.window->height() << " px high";
        const QRect at(tile->mapTo(s.window.get(), tile->wordRect().topLeft()), tile->wordRect().size());
        const std::string read = QString::fromStdString(ocrOf(quarter.copy(at), dir.path() + "/tile.png")).toUpper().toStdString();
        EXPECT_NE(read.find(word(i)), std::string::npos) << "tile " << i << " read as " << read;
    }

    // A failure stays until it is acknowledged: pressing its tile (or Space on it); a pass has nothing to acknowledge.
    QTest::mouseClick(s.window->board->tile(0), Qt::LeftButton);
    s.window->board->tile(1)->setFocus();
    QTest::keyClick(s.window->board->tile(1), Qt::Key_Space);
    QTest::mouseClick(s.window->board->tile(4), Qt::LeftButton);
    EXPECT_EQ(std::make_tuple(s.row(0).state, s.row(1).state, s.row(2).state, s.row(4).state),
              std::make_tuple(RowState::Waiting, RowState::Waiting, RowState::Failed, RowState::Done));
    EXPECT_EQ(s.row(0).result, "acknowledged: failed: the instrument did not answer");
}

// A work order of three serial numbers, four instruments: the three are flashed (and labelled),
// the fourth is identified and left as it was; a unit plugged in again is done already.
TEST(E2e_Station, WorkOrderDecidesWhoIsFlashed) {
    gen::TempDir dir;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    std::vector<std::unique_ptr<SimProcess>> units;
    std::vector<std::string> links;
    for (int n = 1; n <= 4; ++n) units.push_back(instrument(dir.path(), n)), links.push_back(units.back()->link());
    const std::string order = dir.write("order.csv", std::string("line,serial\n1,SN1001\n2,\"SN1002\"\n3,SN1003\n"));
    std::filesystem::create_directory(dir.path() + "/labels");
    Station s(dir, file, links, {}, [&](auto& o) { o.workOrder = order, o.batchReport = dir.path() + "/batch.csv", o.labels = dir.path() + "/labels"; }, {}, true);
    ASSERT_TRUE(s.allEnded(120000));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.row(i).state, RowState::Done) << s.row(i).result;
        EXPECT_TRUE(qrOf(dir.path() + "/labels/" + s.row(i).serial + "-" + std::to_string(s.row(i).attempt) + ".pdf").starts_with(s.row(i).serial + " A.02.00 "));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/labels"), {}), 3 * 2) << "a PDF and its picture for each unit done";
    EXPECT_EQ(std::make_tuple(s.row(3).state, s.row(3).result), std::make_tuple(RowState::Skipped, std::string("skipped: not on this work order")));
    EXPECT_EQ(units[3]->stop().find("MAINTENANCE:DOWNLOAD"), std::string::npos) << "the unit not on the order was put into its download mode";
    EXPECT_TRUE(s.window->summaryText().contains("Work order: 3 of 3 done") && s.window->summaryText().contains("First-pass yield 100 % (3 of 3 units)"))
        << s.window->summaryText().toStdString();
    std::ifstream batch(dir.path() + "/batch.csv");
    const std::string csv((std::istreambuf_iterator<char>(batch)), {});
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << csv;  // the header and a line per unit
    EXPECT_NE(csv.find(",SN1004,skipped,skipped: not on this work order,0.0,"), std::string::npos) << csv;
    s.window->start();  // the same units again
    ASSERT_TRUE(s.allEnded(120000));
    EXPECT_TRUE(s.row(0).result.starts_with("skipped: already done at ")) << s.row(0).result;
}

// Slots by name, in the order a person counts them; one whose device is not there says so and
// is skipped while the others run.
TEST(E2e_Station, SlotsByNameAMissingOneSkipped) {
    gen::TempDir dir;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    auto a = instrument(dir.path(), 1), b = instrument(dir.path(), 2);
    Station s(dir, file, {}, {}, [&](auto& o) { o.namedSlots = {{"bench 10", a->link()}, {"bench 2", b->link()}, {"bench 1", dir.path() + "/gone"}}; }, {}, true);
    auto* table = s.window->findChild<QTableWidget*>();
    ASSERT_TRUE(test::waitFor("the slots' names", [&] { return table->item(0, 0)->text() == "bench 1"; }, kStep));
    EXPECT_EQ(table->item(1, 0)->text() + "|" + table->item(2, 0)->text(), "bench 2|bench 10");
    ASSERT_TRUE(s.allEnded(120000));
    EXPECT_EQ(std::make_tuple(s.row(0).state, s.row(0).result), std::make_tuple(RowState::Skipped, "skipped: the slot's device " + dir.path() + "/gone is not there"));
    EXPECT_EQ(std::make_tuple(s.row(1).state, s.row(1).serial, s.row(2).state, s.row(2).serial), std::make_tuple(RowState::Done, std::string("SN1002"), RowState::Done, std::string("SN1001")));
    QTest::keyClick(s.window.get(), Qt::Key_F11);  // the whole screen, and back
    EXPECT_TRUE(s.window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(s.window.get(), Qt::Key_F11);
    EXPECT_FALSE(s.window->windowState() & Qt::WindowFullScreen);
    // Edited between runs, and kept for the next start.
    ASSERT_TRUE(s.window->applySlots({{"bench 7", a->link()}}));
    Station again(dir, file, {}, {}, [](auto& o) { o.start = false; }, {}, true);
    EXPECT_TRUE(test::waitFor("the kept slot", [&] { return again.window->findChild<QTableWidget*>()->item(0, 0)->text() == "bench 7"; }, kStep));
    EXPECT_EQ(again.window->rows(), 1);
}

// Transfers at the line's real rate: one cancelled from its tile by the keyboard; closing the
// window asks first; No keeps the other going, OK ends it as cancelled before the window goes.
TEST(E2e_Station, ClosingDuringTransfersAsksThenCancelsEach) {
    gen::TempDir dir;
    const std::string file = dir.path() + "/BIG.HEX";
    QProcess::execute(QString::fromStdString(test::kBuildDir + "/tools/zx917-mkfile"), {"--revision", "A.02.00", "--bytes", "60000", QString::fromStdString(file)});
    auto one = instrument(dir.path(), 1, {"--line-rate"}), two = instrument(dir.path(), 2, {"--line-rate"});
    Station s(dir, file, {one->link(), two->link()}, {false, true});
    ASSERT_TRUE(test::waitFor("both in their transfer", [&] { return s.row(0).bytes > 0 && s.row(1).bytes > 0; }, kStep));
    // The second by the keyboard: Delete on its tile cancels it alone.
    QTest::keyClick(s.window->board->tile(1), Qt::Key_Delete);
    ASSERT_TRUE(test::waitFor("the second cancelled", [&] { return s.row(1).state == RowState::Cancelled; }, kStep)) << s.row(1).result;
    EXPECT_EQ(s.row(0).state, RowState::Transferring);
    s.window->close();  // No: the transfer goes on
    const auto before = s.row(0).bytes;
    ASSERT_TRUE(test::waitFor("more bytes after No", [&] { return s.row(0).bytes > before; }, kStep));
    EXPECT_TRUE(s.window->isVisible() && s.row(0).state == RowState::Transferring);
    s.window->close();  // OK: each run ends as cancelled, then the window goes
    ASSERT_TRUE(test::waitFor("the window gone", [&] { return !s.window->isVisible(); }, kStep));
    EXPECT_TRUE(s.window->quiet());
    EXPECT_EQ(s.dialogs.shown, (std::vector<Shown>(2, {"question", "OK to quit the download?"})));
    EXPECT_EQ(s.outcomes(), (std::vector<std::string>{"cancelled", "cancelled"}));
}

// Runs that cannot go on: a download program that cannot be started, one that does not stop
// when it is cancelled (ended by force after the grace), a file replaced by another release
// after the station checked it (refused, nothing sent), and a damaged file (never accepted).
TEST(E2e_Station, RunsThatCannotGoOn) {
    enum What { NoProgram, Hung, Replaced, Damaged, Unsigned };
    const std::tuple<What, RowState, std::string> cases[] = {
        {NoProgram, RowState::Failed, "the download program ended unexpectedly: cannot start"},
        {Hung, RowState::Cancelled, "cancelled: the download program did not stop and was ended"},
        {Replaced, RowState::Failed, "failed: the download file was refused: Could not read file."},
        {Damaged, RowState::Failed, ""}, {Unsigned, RowState::Failed, ""}};
    for (const auto& [what, state, result] : cases) {
        SCOPED_TRACE(what);
        gen::TempDir dir;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00", what == Damaged);
        auto unit = instrument(dir.path(), 1);
        QString tool;
        if (what == NoProgram) tool = QString::fromStdString(dir.path() + "/missing");
        if (what == Hung) {  // says it is transferring, then ignores Ctrl-C and never ends by itself
            tool = QString::fromStdString(dir.write("hung", std::string(
                "#!/bin/sh\ntrap '' INT\necho '{\"event\": \"start\"}'\n"
                "echo '{\"event\": \"progress\", \"bytes\": 10, \"total\": 100, \"records\": 1}'\nexec sleep 600\n")));
            std::filesystem::permissions(tool.toStdString(), std::filesystem::perms::owner_all);
        }
        Station s(dir, file, {unit->link()}, {}, [&](auto& o) { o.start = false, o.requireSignature = what == Unsigned; }, tool);
        auto* start = s.window->findChild<QPushButton*>("startButton");
        if (what == Damaged || what == Unsigned) {  // refused before any run
            EXPECT_EQ(s.dialogs.shown, (std::vector<Shown>{{"beep", ""}, {"critical", "This is not the download file."}}));
            EXPECT_FALSE(start->isEnabled());
            const QString line = s.window->findChild<QLabel*>("fileLabel")->text();
            EXPECT_TRUE(line.startsWith("Refused: ") && line.contains(what == Unsigned ? "not signed: this station" : "record")) << line.toStdString();
            continue;
        }
        if (what == Replaced) test::MakeDownloadFile(file, "A.03.00");
        QTest::mouseClick(start, Qt::LeftButton);
        if (what == Hung) {
            auto* cancel = s.window->findChild<QPushButton*>("cancel0");
            ASSERT_TRUE(test::waitFor("the hung run's Cancel", [&] { return cancel->isEnabled(); }, kStep));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        ASSERT_TRUE(s.allEnded(kStep));
        EXPECT_EQ(s.row(0).state, state) << s.row(0).result;
        EXPECT_TRUE(s.row(0).result.starts_with(result)) << s.row(0).result;
        EXPECT_EQ(unit->stop().find("\"command\""), std::string::npos) << "the instrument heard something";
    }
}

}  // namespace
}  // namespace zx917
