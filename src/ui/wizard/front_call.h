// A second start of the wizard brings the running one to the front: the first copy listens on a
// local socket beside its lock; the second, which finds the lock held, calls it and ends.
#pragma once

#include <QLocalServer>
#include <functional>
#include <memory>
#include <string>

namespace zx917::ui {

class FrontCall {
public:
    // Listens on the socket; each call runs onCall on the window's thread. False when the
    // socket cannot be made (the second start then only ends, as it always did).
    bool listen(const std::string& socketPath, std::function<void()> onCall);

    // Calls the running copy; false when nobody answers within the time.
    static bool call(const std::string& socketPath, int timeoutMs = 2000);

private:
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace zx917::ui
