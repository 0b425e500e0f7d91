// zx917-icongen: the program's icon for the desktop's icon theme, from the window icon's own
// drawing, the wizard's and the station's: DIR/hicolor/scalable/apps/ID.svg and
// DIR/hicolor/NxN/apps/ID.png.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "app/icon_drawing.h"
#include "app/identity.h"
#include "ui/common/icon_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zx917-icongen DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    // Drawing needs a GUI application, never a display.
    int qtArgc = 3;
    char name[] = "zx917-icongen", platform[] = "-platform", offscreen[] = "offscreen";
    char* qtArgv[] = {name, platform, offscreen, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    struct Icon {
        const char* id;
        std::string_view svg;
    };
    for (const Icon& icon : {Icon{zx917::kAppId, zx917::kProgramIconSvg},
                             Icon{zx917::kStationAppId, zx917::kStationIconSvg}}) {
        const QString id = QString::fromLatin1(icon.id);
        const QByteArray svg(icon.svg.data(), static_cast<qsizetype>(icon.svg.size()));
        QDir().mkpath(root + "/scalable/apps");
        QFile scalable(root + "/scalable/apps/" + id + ".svg");
        if (!scalable.open(QIODevice::WriteOnly) || scalable.write(svg) != svg.size()) return 1;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString dir = QString("%1/%2x%2/apps").arg(root).arg(side);
            QDir().mkpath(dir);
            if (!zx917::ui::IconImage(icon.svg, side).save(dir + "/" + id + ".png")) return 1;
        }
    }
    return 0;
}
