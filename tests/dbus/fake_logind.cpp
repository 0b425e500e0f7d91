// A stand-in for systemd-logind on a private D-Bus bus, for the tests of the sleep inhibitor:
// org.freedesktop.login1.Manager.Inhibit hands out one end of a pipe and prints what it was
// asked; when every copy of that end is closed, it prints "released".
//   fake-logind BUS_ADDRESS
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>
#include <cstdio>

class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        std::printf("inhibit %s|%s|%s|%s\n", qPrintable(what), qPrintable(who), qPrintable(why),
                    qPrintable(mode));
        std::fflush(stdout);
        int ends[2];
        if (::pipe(ends) != 0) return {};
        // The read end sees the end of the file when the client's copy is closed.
        auto* watch = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(watch, &QSocketNotifier::activated, this, [watch, fd = ends[0]] {
            char c;
            if (::read(fd, &c, 1) > 0) return;
            std::printf("released\n");
            std::fflush(stdout);
            watch->setEnabled(false);
            ::close(fd);
        });
        QDBusUnixFileDescriptor handed(ends[1]);  // a copy goes to the client
        ::close(ends[1]);
        return handed;
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "bus");
    Manager manager;
    if (!bus.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.login1")) {
        std::fprintf(stderr, "fake-logind: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "fake_logind.moc"
