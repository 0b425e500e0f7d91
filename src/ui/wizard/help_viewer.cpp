/*
 * Shows the help file in one browser window, made on the first call and reused by every later one.
 * Each show checks that the file can be read, then loads it at the anchor built from the context
 * number, or puts a message in its place. The window is centred on the caller only when it is not
 * yet shown. The caller's top-level window is recorded so that Escape closes the help and hands
 * the keys back to it.
 */
#include "ui/wizard/help_viewer.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include "app/identity.h"
#include "ui/common/centre.h"
#include "ui/common/qt_text.h"

namespace zx917::ui {

namespace {
constexpr qint64 kHelpFileLimit = 4 * 1024 * 1024;  // ours is a few kilobytes

class HelpWindow : public QTextBrowser {
public:
    QPointer<QWidget> over;  // the window it was opened from: the keys go back to it

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            if (over) over->activateWindow();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

}  // namespace

// Context 18 gives "context-18", the fragment that show puts on the file's URL.
QString HelpAnchor(int32_t context) {
    return "context-" + QString::number(context);
}

void HelpViewer::show(const std::string& helpFile, int32_t context, const QWidget* over) {
    if (!window_) {
        window_ = std::make_unique<HelpWindow>();
        window_->setObjectName("HelpViewer");
        window_->setAccessibleName("Help");
        window_->setAccessibleDescription("Escape closes the help");
        window_->setWindowTitle(QString::fromLatin1(kAppTitle) + " Help");
        window_->setOpenExternalLinks(false);
        window_->resize(560, 460);
    }
    const QFileInfo file(FromFileName(helpFile));
    // An empty file, or one over the limit, counts as unread: the window shows the message and
    // does not load it.
    fileRead_ =
        file.isFile() && file.isReadable() && file.size() > 0 && file.size() <= kHelpFileLimit;
    if (fileRead_) {
        QUrl topic = QUrl::fromLocalFile(file.absoluteFilePath());
        topic.setFragment(HelpAnchor(context));
        window_->setSource(topic, QTextDocument::HtmlResource);
    } else {
        window_->setPlainText("The help file could not be read:\n" + FromFileName(helpFile) +
                              "\n\nIt belongs beside the program. The program goes on without it.");
    }
    // A window already on the screen keeps its place. Centring uses the free area of the caller's
    // screen, or the caller's own frame when it has no screen.
    if (!window_->isVisible() && over != nullptr && over->isVisible()) {
        const QScreen* screen = over->screen();
        const QRect available = screen ? screen->availableGeometry() : over->frameGeometry();
        window_->move(CentredPosition(over->frameGeometry(), available, window_->frameSize()));
    }
    // The caller's top-level window, so Escape activates the wizard even when a child widget
    // asked; null when no caller was given.
    static_cast<HelpWindow*>(window_.get())->over = over ? over->window() : nullptr;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void HelpViewer::close() {
    if (window_) window_->close();
}

}  // namespace zx917::ui
