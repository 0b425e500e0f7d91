// zx917-download report: one attempt of the service record as a one-page document for the
// customer, in PDF (Qt's own writer) or HTML.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <algorithm>
#include <iostream>

#include "app/identity.h"
#include "download/commands.h"
#include "download/exit_status.h"
#include "download/options.h"
#include "history/service_record.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

QString html(const std::string& utf8) {
    return QString::fromStdString(utf8).toHtmlEscaped();
}

// The serial number the identity answer carries: "Quorvex,ZX917,SN0001234567,FW...".
std::string serialOf(const std::string& identity) {
    std::size_t from = 0;
    for (int field = 0; field < 2 && from != std::string::npos; ++field) {
        from = identity.find(',', from);
        if (from != std::string::npos) ++from;
    }
    if (from == std::string::npos) return {};
    return identity.substr(from, identity.find(',', from) - from);
}

std::string duration(const Attempt& a) {
    if (a.ended.empty()) return "-";
    const int64_t s = a.durationMs / 1000;
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

QString reportHtml(const Attempt& a) {
    std::string adapter = a.usbVendor.empty() ? "-" : a.usbVendor + ":" + a.usbProduct;
    if (!a.usbSerial.empty()) adapter += ", serial " + a.usbSerial;
    if (!a.driver.empty()) adapter += ", " + a.driver;
    if (!a.byId.empty()) adapter += ", " + a.byId;
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"Attempt", std::to_string(a.id)},
        {"Instrument", Latin1ToUtf8(a.identity.empty() ? "-" : a.identity)},
        {"Serial number", Latin1ToUtf8(serialOf(a.identity))},
        {"Revision before", Latin1ToUtf8(StripFillers(a.revisionBefore))},
        {"Revision announced", Latin1ToUtf8(StripFillers(a.revisionAnnounced))},
        {"Revision confirmed", Latin1ToUtf8(a.revisionConfirmed.empty() ? "-" : a.revisionConfirmed)},
        {"Download file", ValidUtf8(a.fileName)},
        {"File size", std::to_string(a.fileSize) + " bytes"},
        {"File SHA-256", a.fileSha256},
        {"Started (UTC)", a.started},
        {"Ended (UTC)", a.ended.empty() ? "-" : a.ended},
        {"Duration", duration(a)},
        {"Engineer", ValidUtf8(a.user)},
        {"Host", ValidUtf8(a.host)},
        {"Port", ValidUtf8(a.port)},
        {"Adapter", ValidUtf8(adapter)},
        {"Outcome", a.running ? "running" : OutcomeWords(a.outcome)},
        {"Records sent", std::to_string(a.recordsSent)},
        {"Record chain hash", a.rowHash.empty() ? "-" : a.rowHash},
    };
    QString out =
        "<html><head><meta charset=\"utf-8\"><title>ZX917 service report</title></head><body "
        "style=\"font-family: sans-serif\"><h2>Quorvex ZX917 firmware download: service "
        "report</h2><table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
        "style=\"border-collapse: collapse; font-size: 9pt\">";
    for (const auto& [name, value] : rows) {
        // Hashes in a monospaced face small enough to stand on one line.
        const bool hash = std::string(name).find("SHA") != std::string::npos ||
                          std::string(name).find("hash") != std::string::npos;
        out += "<tr><td width=\"24%\"><b>" + html(name) + "</b></td><td" +
               (hash ? " style=\"font-family: monospace; font-size: 7pt\"" : "") + ">" +
               html(value) + "</td></tr>";
    }
    out += "</table><p style=\"font-size: small\">From the service record of the ZX917 download "
           "program " +
           html(kVersion) +
           ". The chain hash ties this attempt to every attempt before it in the record; "
           "zx917-download history --verify checks the chain.</p></body></html>";
    return out;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args) {
    std::string id, pdf, htmlFile, history = DefaultHistoryPath();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool value = i + 1 < args.size();
        if ((a == "--pdf" || a == "--html" || a == "--history") && !value)
            return UsageError("report", a + " needs a value");
        if (a == "--pdf") {
            pdf = args[++i];
        } else if (a == "--html") {
            htmlFile = args[++i];
        } else if (a == "--history") {
            history = args[++i];
        } else if (id.empty() && !a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
            id = a;
        } else {
            return UsageError("report", a + ": no such option");
        }
    }
    if (id.empty()) return UsageError("report", "which attempt? (its id, from zx917-download history --json)");
    if (pdf.empty() && htmlFile.empty()) return UsageError("report", "--pdf FILE or --html FILE");
    std::string error;
    HistoryFilter all;
    all.limit.reset();
    const auto attempts = ServiceRecord::Read(history, all, error);
    if (!attempts) {
        std::cerr << "zx917-download report: " << error << std::endl;
        return kExitFailed;
    }
    const auto it = std::find_if(attempts->begin(), attempts->end(),
                                 [&](const Attempt& a) { return std::to_string(a.id) == id; });
    if (it == attempts->end()) {
        std::cerr << "zx917-download report: no attempt " << id << " in " << history << std::endl;
        return kExitFailed;
    }
    // A row changed behind the program's back (or one after it, whose chain it breaks) is no
    // report for a customer.
    if (const ChainCheck chain = ServiceRecord::Verify(history); chain.firstBroken != 0 && chain.firstBroken <= it->id) {
        std::cerr << "zx917-download report: row " << chain.firstBroken << " of " << history << " does not match: "
                  << chain.why << "; no report is made of attempt " << id
                  << " (zx917-download history --verify says more)" << std::endl;
        return kExitFailed;
    }
    const QString page = reportHtml(*it);
    if (!htmlFile.empty()) {
        QFile out(QString::fromLocal8Bit(htmlFile.c_str()));
        if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0) {
            std::cerr << "zx917-download report: cannot write " << htmlFile << std::endl;
            return kExitFailed;
        }
    }
    if (!pdf.empty()) {
        // Fonts and layout need a GUI application, but never a display.
        static int argc = 3;
        static char name[] = "zx917-download", platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        QGuiApplication app(argc, argv);
        QPdfWriter writer(QString::fromLocal8Bit(pdf.c_str()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setTitle("ZX917 service report " + QString::fromStdString(id));
        writer.setCreator("zx917-download " + QString::fromLatin1(kVersion));
        QTextDocument doc;
        doc.setHtml(page);
        doc.print(&writer);
        if (!QFile::exists(QString::fromLocal8Bit(pdf.c_str()))) {
            std::cerr << "zx917-download report: cannot write " << pdf << std::endl;
            return kExitFailed;
        }
    }
    return kExitSuccess;
}

}  // namespace zx917
