// A simulated world with the download road on top: dialogs, view, a download file, and the
// service record when the test asks for one.
#pragma once

#include "support/chosen.h"
#include "firmware/operations.h"
#include "history/download_recorder.h"
#include "session/session.h"
#include "support/fake_dialogs.h"
#include "support/fake_view.h"
#include "support/sim_world.h"

namespace zx917::test {

// A download file of our records with this revision in its header.
inline gen::Bytes DownloadFile(const std::string& revision, int records = 3) {
    gen::FileLayout layout;
    layout.header = revision + "\r\nMDSP:" + revision + "\r\nCDMA:" + revision + "\r\nAMPS:" + revision + "\r\nMPU:" + revision + "\r\n";
    layout.sections = gen::StandardSections(records);
    return gen::Build(layout);
}

struct FirmwareRig {
    // historyPath: the attempts go into a service record there (the wizard's front end name).
    explicit FirmwareRig(InstrumentOptions options = {}, bool withInstrument = true, const std::string& historyPath = {})
        : world(std::move(options), withInstrument),
          recorder(historyPath.empty() ? nullptr
                                       : std::make_unique<DownloadRecorder>(RecorderParts{
                                             .app = world.app, .engine = world.engine, .frontEnd = "wizard", .historyPath = historyPath,
                                             .traceFile = {}, .port = world.port, .warn = [this](const std::string& w) { warnings.push_back(w); }})),
          session(SessionParts{.world = world, .dialogs = dialogs, .view = view, .recorder = recorder.get()}),
          ops(session.operations()) {}

    // Chooses the file as "&Open" does after its check: the bytes written are those accepted.
    void choose(const gen::Bytes& content, const std::string& revision = "A.02.00") {
        chosen = ChosenAs(dir.write("NEW.HEX", content), "NEW.HEX", revision, content);
        session.choose(chosen);
    }
    bool PrepareDownload() { return ops.PrepareDownload(chosen); }
    bool StartDownload() { return ops.StartDownload(chosen); }

    // The wizard's road from page 1 to the end of the download.
    bool download() { return ops.ReadCurrentRevision() && PrepareDownload() && StartDownload(); }

    FakeDialogs dialogs;
    FakeView view;
    SimWorld world;
    TextTables& texts = world.texts;
    std::vector<std::string> warnings;
    std::unique_ptr<DownloadRecorder> recorder;
    Session session;
    FirmwareOperations& ops;
    ChosenFile chosen;
    gen::TempDir dir;
};

}  // namespace zx917::test
