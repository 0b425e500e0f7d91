#include "ui/wizard/front_call.h"

#include <QLocalSocket>

namespace zx917::ui {

namespace {
constexpr char kCall[] = "front\n";
}

bool FrontCall::listen(const std::string& socketPath, std::function<void()> onCall) {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(socketPath);
    // Only the holder of the lock gets here: a socket left by a copy that crashed is stale.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [this, onCall = std::move(onCall)] {
                         while (QLocalSocket* s = server_->nextPendingConnection()) {
                             // Whatever the caller says, or if it says nothing: it was started.
                             QObject::connect(s, &QLocalSocket::disconnected, s,
                                              &QObject::deleteLater);
                             s->disconnectFromServer();
                             onCall();
                         }
                     });
    return true;
}

bool FrontCall::call(const std::string& socketPath, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kCall);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace zx917::ui
