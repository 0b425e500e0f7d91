// zx917-download report: one attempt of the service record as a one-page document for the
// customer, in PDF (Qt's own writer) or HTML.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <pwd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/identity.h"
#include "download/commands.h"
#include "download/run_contract.h"
#include "download/options.h"
#include "firmware/operations.h"
#include "history/attempt.h"
#include "history/service_record.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

// The PDF helper: beside this program (the build), else in the package's private folder.
std::string PdfHelper() {
    // Reads the link /proc/self/exe to find this program's folder, then tries the helper beside it
    // first, then the package's private folder; the first path that exists wins.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (const auto& candidate : {self / "zx917-pdf", self / "../lib/zx917/zx917-pdf"}) {
        if (std::filesystem::exists(candidate, ec)) return candidate.lexically_normal().string();
    }
    // When neither candidate exists, the path beside the program is still returned, so a helper
    // that fails to start is named by that path in the error at the end of the command.
    return (self / "zx917-pdf").string();
}

QString html(const std::string& utf8) {
    return QString::fromStdString(utf8).toHtmlEscaped();
}

// The serial number the identity answer carries: "Quorvex,ZX917,SN0001234567,FW...".
std::string serialOf(const std::string& identity) {
    // Skips past the first two commas, leaving from at the third field: for "A,B,C,D" the first
    // find gives 1 (from 2), the second gives 3 (from 4), and the substring runs to the next
    // comma, giving "C".
    std::size_t from = 0;
    for (int field = 0; field < 2 && from != std::string::npos; ++field) {
        from = identity.find(',', from);
        if (from != std::string::npos) ++from;
    }
    // Fewer than two commas leave from at npos and give an empty serial; with no third comma, find
    // returns npos and substr takes the rest of the text.
    if (from == std::string::npos) return {};
    return identity.substr(from, identity.find(',', from) - from);
}

std::string duration(const Attempt& a) {
    // An attempt with no end time has no duration; a finished one is cut to whole seconds, so
    // 125400 ms reads "2 min 5 s".
    if (a.ended.empty()) return "-";
    const int64_t s = a.durationMs / 1000;
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

// A time of the record (UTC) as the customer reads it: local, with the zone.
QString localTime(const std::string& utc) {
    if (utc.empty()) return "-";
    // A time that does not parse as ISO 8601 is shown as stored, rather than as an invalid date;
    // the "t" format adds the local zone's abbreviation.
    const QDateTime t = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString("yyyy-MM-dd HH:mm t") : QString::fromStdString(utc);
}

// The login's full name, from the account's GECOS field; the login itself when it has none.
std::string fullName(const std::string& login) {
    // The full name is the GECOS text before its first comma; an unknown login, a missing field or
    // an empty name falls back to the login itself.
    const passwd* pw = ::getpwnam(login.c_str());
    if (pw == nullptr || pw->pw_gecos == nullptr) return login;
    const std::string gecos = pw->pw_gecos;
    const std::string name = gecos.substr(0, gecos.find(','));
    return name.empty() ? login : name;
}

// The result in words: what the instrument holds now, and for a failure why.
std::string resultWords(const Attempt& a) {
    const std::string announced = Latin1ToUtf8(StripFillers(a.revisionAnnounced));
    // A running attempt is reported before its outcome is looked at, so a half-written outcome is
    // never put in words.
    if (a.running) return "The download was still running when this report was made.";
    if (a.outcome == kOutcomeSuccess) {
        return "Firmware " + Latin1ToUtf8(a.revisionConfirmed) + " was downloaded, and the instrument confirmed it.";
    }
    // A failure names the revision that was announced, or "-" when none was, then the outcome,
    // then the reason when the reason has words of its own.
    std::string words = "The download of firmware " + (announced.empty() ? std::string("-") : announced) + " did not complete (" +
                        OutcomeWords(a.outcome) + ").";
    if (const std::string why = ReasonWords(a.reason); !why.empty()) words += " " + why;
    return words;
}

// Texts given on the command line; an empty customer or site prints a blank line to fill in by
// hand, an empty engineer becomes the recorded user's full name.
struct ReportFields {
    std::string engineer, customer, site;
};

QString reportHtml(const Attempt& a, const ReportFields& f) {
    // The adapter reads "vendor:product, serial X"; it is only put on the page when a vendor was
    // recorded.
    std::string adapter = a.usbVendor.empty() ? "-" : a.usbVendor + ":" + a.usbProduct;
    if (!a.usbSerial.empty()) adapter += ", serial " + a.usbSerial;
    const std::string engineer = f.engineer.empty() ? fullName(a.user) : f.engineer;
    // Builds a two-column table: the names are escaped here, but the values go in as HTML, so that
    // the blank line can be passed unescaped; every other value must pass through text first.
    const auto rows = [](const std::vector<std::pair<const char*, QString>>& fields) {
        QString out = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" style=\"font-size: 10pt\">";
        for (const auto& [name, value] : fields)
            out += "<tr><td width=\"28%\" style=\"color: #555555\">" + html(name) + "</td><td>" + value + "</td></tr>";
        return out + "</table>";
    };
    const auto text = [](const std::string& utf8) { return html(utf8.empty() ? "-" : utf8); };
    const QString blank = "<span style=\"color: #999999\">____________________________</span>";
    QString out =
        "<html><head><meta charset=\"utf-8\"><title>ZX917 firmware service report</title></head>"
        "<body style=\"font-family: sans-serif\">"
        "<p style=\"font-size: 18pt; font-weight: bold; white-space: nowrap\">ZX917 Firmware Service Report</p>";
    out += rows({{"Customer", f.customer.empty() ? blank : text(f.customer)},
                 {"Site", f.site.empty() ? blank : text(f.site)},
                 {"Engineer", text(engineer)},
                 {"Date", localTime(a.started)}});
    out += "<p style=\"font-size: 12pt; font-weight: bold\">Result</p><p style=\"font-size: 11pt\">" +
           text(resultWords(a)) + "</p>";
    out += "<p style=\"font-size: 12pt; font-weight: bold\">Instrument</p>";
    // The model is the identity up to its second comma, with commas turned to spaces: "A,B,C"
    // gives "A B". With no comma at all, both finds return npos and the whole identity is used.
    std::string model = Latin1ToUtf8(a.identity.substr(0, a.identity.find(',', a.identity.find(',') + 1)));
    std::replace(model.begin(), model.end(), ',', ' ');
    out += rows({{"Model", text(model)},
                 {"Serial number", text(Latin1ToUtf8(serialOf(a.identity)))},
                 {"Firmware before", text(Latin1ToUtf8(StripFillers(a.revisionBefore)))},
                 {"Firmware after", text(a.revisionConfirmed.empty() ? "not confirmed" : Latin1ToUtf8(a.revisionConfirmed))}});
    out += "<p style=\"font-size: 12pt; font-weight: bold\">Download</p>";
    // A signature state other than "valid" or "unsigned" gives an empty text, which prints as "-".
    out += rows({{"File", text(ValidUtf8(a.fileName))},
                 {"File size", text(a.fileSize > 0 ? std::to_string(a.fileSize) + " bytes" : "")},
                 {"File SHA-256", "<span style=\"font-family: monospace; font-size: 8pt\">" + text(a.fileSha256) + "</span>"},
                 {"Signature", text(a.signature == "valid"    ? "valid, key " + a.signatureKeyId
                                    : a.signature == "unsigned" ? "not signed"
                                                                : "")},
                 {"Started", localTime(a.started)},
                 {"Ended", localTime(a.ended)},
                 {"Duration", text(duration(a))},
                 {"Connection", text(ValidUtf8(a.port) + (a.usbVendor.empty() ? "" : ", adapter " + adapter))}});
    out += "<p>&nbsp;</p><p>&nbsp;</p><p style=\"font-size: 10pt\">Engineer's signature " + blank + "&nbsp;&nbsp;&nbsp;Date " +
           "<span style=\"color: #999999\">____________</span></p>";
    out += "<p>&nbsp;</p><hr><p style=\"font-size: 7pt; color: #555555\">Attempt " + html(std::to_string(a.id)) +
           " of the service record kept on " + text(ValidUtf8(a.host)) + " by the ZX917 download program " +
           html(kVersion) + ". Record hash <span style=\"font-family: monospace\">" + text(a.rowHash) +
           "</span>: it seals this attempt together with every attempt recorded before it, so that a "
           "later change to any of them shows when the record is checked.</p></body></html>";
    return out;
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args) {
    std::string id, pdf, htmlFile, history = DefaultHistoryPath();
    ReportFields fields;
    // Each option needing a value is checked before args[++i], so the index never passes the end
    // of args.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool value = i + 1 < args.size();
        if ((a == "--pdf" || a == "--html" || a == "--history" || a == "--engineer" || a == "--customer" ||
             a == "--site") && !value)
            return UsageError("report", a + " needs a value");
        if (a == "--engineer") {
            fields.engineer = args[++i];
        } else if (a == "--customer") {
            fields.customer = args[++i];
        } else if (a == "--site") {
            fields.site = args[++i];
        } else if (a == "--pdf") {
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
    // Clears the filter's limit, so that the lookup by id below is not cut short by it.
    all.limit.reset();
    const auto attempts = ServiceRecord::Read(history, all, error);
    if (!attempts) {
        std::cerr << "zx917-download report: " << error << std::endl;
        return kExitFailed;
    }
    // Ids are compared as text, so "007" finds no attempt 7: std::to_string gives "7".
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
    const QString page = reportHtml(*it, fields);
    // The HTML is written before the PDF, so a PDF that fails still leaves the HTML file behind.
    if (!htmlFile.empty()) {
        QFile out(QString::fromLocal8Bit(htmlFile.c_str()));
        if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0) {
            std::cerr << "zx917-download report: cannot write " << htmlFile << std::endl;
            return kExitFailed;
        }
    }
    if (!pdf.empty()) {
        // Drawn by a helper of its own: the GUI library it needs stays out of download runs.
        QProcess helper;
        // The helper's error output goes straight to this command's standard error, where its own
        // reason for failing shows.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper gets the PDF path, a title and the program's name as arguments, and the page
        // as UTF-8 on its standard input, which is closed so that it sees the end.
        helper.start(QString::fromStdString(PdfHelper()),
                     {QString::fromLocal8Bit(pdf.c_str()), "ZX917 service report " + QString::fromStdString(id),
                      "zx917-download " + QString::fromLatin1(kVersion)});
        // A helper that does not start within 30 seconds is given nothing; the check below then
        // reports the failure.
        if (helper.waitForStarted(30000)) {
            helper.write(page.toUtf8());
            helper.closeWriteChannel();
            helper.waitForFinished(60000);
        }
        // Success needs a normal exit, status 0 and the PDF file present; a helper that could not
        // be started also names its path.
        if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0 || !QFile::exists(QString::fromLocal8Bit(pdf.c_str()))) {
            std::cerr << "zx917-download report: cannot write " << pdf
                      << (helper.error() == QProcess::FailedToStart ? " (" + PdfHelper() + " cannot be started)" : std::string()) << std::endl;
            return kExitFailed;
        }
    }
    // Reached only when every file that was asked for has been written.
    return kExitSuccess;
}

}  // namespace zx917
