// zx917-pdf: an HTML page (on standard input) printed to a one-page A4 PDF with Qt's own writer.
// The service report's drawing, kept out of zx917-download so that a download run does not
// carry the GUI library, its fonts and its X and GL libraries.
//   zx917-pdf OUT.pdf TITLE CREATOR < page.html
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zx917-pdf OUT.pdf TITLE CREATOR < page.html\n";
        return 2;
    }
    const std::string html((std::istreambuf_iterator<char>(std::cin)), {});
    // Fonts and layout need a GUI application, but never a display.
    static int qtArgc = 3;
    static char name[] = "zx917-pdf", platform[] = "-platform", offscreen[] = "offscreen";
    static char* qtArgv[] = {name, platform, offscreen, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    {
        QPdfWriter writer(out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setTitle(QString::fromUtf8(argv[2]));
        writer.setCreator(QString::fromUtf8(argv[3]));
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
        doc.print(&writer);
    }
    if (!QFile::exists(out) || QFile(out).size() == 0) {
        std::cerr << "zx917-pdf: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
