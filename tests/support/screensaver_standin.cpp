// A stand-in for the desktop's screen saver service on a private session bus: it owns
// org.freedesktop.ScreenSaver and writes every Inhibit and UnInhibit it is asked for to its
// standard output, one line each ("Inhibit <cookie> <application>", "UnInhibit <cookie>"), after
// a first line "ready". With --portal it is the desktop portal's Inhibit instead: "Inhibit
// portal <flags>" for each request, "Close" when a request is closed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <memory>
#include <vector>
#include <cstdio>

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        std::printf("Inhibit %u %s (%s)\n", ++last_, qPrintable(application), qPrintable(reason));
        std::fflush(stdout);
        return last_;
    }
    void UnInhibit(uint cookie) {
        std::printf("UnInhibit %u\n", cookie);
        std::fflush(stdout);
    }

private:
    uint last_ = 0;
};

class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public slots:
    void Close() {
        std::printf("Close\n");
        std::fflush(stdout);
    }
};

class PortalInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public slots:
    QDBusObjectPath Inhibit(const QString&, uint flags, const QVariantMap&) {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/standin/%1").arg(requests_.size());
        requests_.push_back(std::make_unique<PortalRequest>());
        QDBusConnection::sessionBus().registerObject(path, requests_.back().get(), QDBusConnection::ExportAllSlots);
        std::printf("Inhibit portal %u\n", flags);
        std::fflush(stdout);
        return QDBusObjectPath(path);
    }

private:
    std::vector<std::unique_ptr<PortalRequest>> requests_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool portal = argc > 1 && QByteArray(argv[1]) == "--portal";
    ScreenSaver saver;
    PortalInhibit inhibit;
    const bool registered =
        portal ? bus.registerObject("/org/freedesktop/portal/desktop", &inhibit, QDBusConnection::ExportAllSlots) &&
                     bus.registerService("org.freedesktop.portal.Desktop")
               : bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots) &&
                     bus.registerService("org.freedesktop.ScreenSaver");
    if (!registered) {
        std::fprintf(stderr, "screensaver stand-in: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "screensaver_standin.moc"
