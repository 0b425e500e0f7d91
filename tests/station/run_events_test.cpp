// A row of the station read from its run's JSON lines and exit status: every way a run can end
// gives its own state and reason; the options give a word for each mistake.
#include <gtest/gtest.h>

#include "download/run_contract.h"
#include "station/run_events.h"
#include "station/station_options.h"

namespace zx917::station {
namespace {

TEST(Station_Row, EachEndHasItsStateAndReason) {
    const std::vector<std::string> identified = {
        R"({"event": "start", "command": "download", "port": "/dev/ttyUSB0"})",
        R"({"event": "identified", "identity": "Quorvex,ZX917,SN0001234567,FW----------A.01.02", "revision": "A.01.02", "download_mode": true})"};
    // more: after the identification; result: the start of the verdict
    struct Case { const char* name; std::vector<std::string> more; int status; bool crashed; RowState state; std::string result; };
    const Case cases[] = {
        {"success",
         {R"({"event": "progress", "records": 9, "bytes": 900, "total": 1000, "remaining": "00:01"})",
          R"({"event": "end", "outcome": "success", "exit_status": 0, "confirmed": "A.02.00"})"},
         0, false, RowState::Done, "done: A.02.00 confirmed"},
        {"the instrument at the file's revision: skipped",
         {R"({"event": "question", "question": "newer", "text": "...", "answer": "Cancel"})",
          R"({"event": "end", "outcome": "cancelled", "exit_status": 6})"},
         6, false, RowState::Skipped, "skipped: the instrument is at A.01.02"},
        {"other hardware not confirmed: skipped",
         {R"({"event": "question", "question": "hardware", "text": "...", "answer": "Cancel"})"},
         6, false, RowState::Skipped, "skipped: the firmware needs other hardware"},
        {"aborted by the instrument",
         {R"({"event": "progress", "records": 4, "bytes": 400, "total": 1000, "remaining": "00:05"})",
          R"({"event": "message", "kind": "critical", "text": "Download failed.", "detail": "The instrument asked to abort."})",
          R"({"event": "end", "outcome": "aborted_by_instrument", "exit_status": 1})"},
         1, false, RowState::Failed, "failed: aborted by instrument (The instrument asked to abort.)"},
        {"the port failed, with the program's own words",
         {R"({"event": "message", "kind": "critical", "text": "Communication port does not exist,\npossibly ...", "detail": "held by PID 42"})"},
         3, false, RowState::Failed,
         "failed: Communication port does not exist, possibly ... (held by PID 42)"},
        {"stopped by Ctrl-C", {}, 130, false, RowState::Cancelled, "cancelled"},
        {"stopped by SIGTERM", {}, 143, false, RowState::Cancelled, "cancelled"},
        {"crashed", {}, 11, true, RowState::Failed, "the download program ended unexpectedly"},
        {"not JSON at all is ignored", {"Segmentation fault", "{\"no\": \"event\"}"}, 1, false, RowState::Failed, "failed: the download failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowView row;
        for (const std::string& line : identified) ASSERT_TRUE(ApplyRunEvent(row, QByteArray::fromStdString(line)));
        EXPECT_EQ(row.state, RowState::Identifying);
        EXPECT_EQ(row.serial, "SN0001234567");
        for (const std::string& line : c.more) ApplyRunEvent(row, QByteArray::fromStdString(line));
        ApplyRunExit(row, c.status, c.crashed, "last words");
        EXPECT_EQ(row.state, c.state);
        EXPECT_TRUE(row.result.starts_with(c.result)) << row.result;
        EXPECT_TRUE(Idle(row.state));
    }
    // A transfer shows its bytes; the row is busy until its run ends.
    RowView row;
    ASSERT_TRUE(ApplyRunEvent(row, R"({"event": "progress", "records": 1, "bytes": 10, "total": 20, "remaining": "01:00"})"));
    EXPECT_EQ(std::make_tuple(row.state, row.bytes, row.remaining, Idle(row.state)), std::make_tuple(RowState::Transferring, 10, std::string("01:00"), false));
    EXPECT_FALSE(ApplyRunEvent(row, "not json"));
    // A question the run waits on is the station's to answer.
    ASSERT_TRUE(ApplyRunEvent(row, R"({"event": "ask", "question": "hardware", "text": "..."})"));
    EXPECT_EQ(row.asking, "hardware");
}

// The command line writes its events and questions from one table, the station reads them from
// it: every kind the command line can emit is one the station takes, and a question declined
// by name gives its own verdict.
TEST(Station_Row, ReadsEveryEventAndQuestionTheCommandLineEmits) {
    for (const auto& [event, name] : kRunEvents) {
        RowView row;
        EXPECT_TRUE(ApplyRunEvent(row, QByteArray("{\"event\": \"") + name + "\"}")) << name;
    }
    RowView unknown;
    EXPECT_FALSE(ApplyRunEvent(unknown, R"({"event": "nonsense"})"));
    for (const auto& [question, name] : kRunQuestions) {
        RowView row;
        ASSERT_TRUE(ApplyRunEvent(row, QByteArray(R"({"event": "question", "answer": "Cancel", "question": ")") + name + "\"}"));
        ApplyRunExit(row, kExitDeclined, false, "");
        EXPECT_EQ(row.result.starts_with("skipped: a question was answered"), question != QuestionId::Hardware && question != QuestionId::Newer) << name;
    }
}

TEST(Station_Row, SerialNumberIsTheIdentitysThirdField) {
    EXPECT_EQ(SerialOf("Quorvex,ZX917,SN0001234567,FW----------A.01.02") + "|" + SerialOf("Quorvex,ZX917,SN42") + "|" + SerialOf("Quorvex,ZX917") + "|" + SerialOf(""),
              "SN0001234567|SN42||");
}

TEST(Station_Options, EachMistakeNamed) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {  // the arguments, the error (empty: accepted)
        {{"--file", "F.HEX", "--port", "/dev/a", "--port", "/dev/b", "--start"}, ""},
        {{"--auto", "--also-newer", "--settings", "19200,e,7,2", "--terminator", "lf"}, ""},
        {{"--start"}, "--start needs --file"},
        {{"--port"}, "--port needs a value"},
        {{"--settings", "fast"}, "--settings fast: not a settings text such as 9600,n,8,1"},
        {{"--terminator", "crcr"}, "--terminator crcr: one of crlf, cr, lf"},
        {{"--yes"}, "--yes: no such option"},
    };
    for (const auto& [args, error] : cases) {
        StationOptions o;
        EXPECT_EQ(ParseStationOptions(args, o).value_or(""), error) << args.front();
    }
    StationOptions o;
    ASSERT_FALSE(ParseStationOptions({"--port", "/dev/a", "--port", "/dev/b", "--xon"}, o));
    EXPECT_EQ(o.ports, (std::vector<std::string>{"/dev/a", "/dev/b"}));
    EXPECT_TRUE(o.xon);
    EXPECT_FALSE(o.start);
}

}  // namespace
}  // namespace zx917::station
