// Keys as a keyboard sends them: to the focus widget of the active window. A window only just
// shown may not be active yet; these wait for it, with a ceiling, and fail instead of typing into
// whatever window still has the focus.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <string>

#include "ui/chooser/frm_new_sel.h"

namespace zx917::test {

// A window's kind and title, for a message about it.
inline std::string describeWindow(const QWidget* w) {
    if (w == nullptr) return "none";
    std::string kind = w->metaObject()->className();
    if (dynamic_cast<const ui::FrmNewSel*>(w) != nullptr) kind = "file chooser";
    const auto* box = qobject_cast<const QMessageBox*>(w);
    return box ? "message box \"" + box->text().toStdString() + "\"" : kind + " \"" + w->windowTitle().toStdString() + "\"";
}

// Waits, turning the event loop, until the window is the active one: keys go to the focus
// widget, and a window only just shown may not have it yet.
inline ::testing::AssertionResult activate(QWidget* window, int ms = 5000) {
    if (QApplication::activeWindow() == window) return ::testing::AssertionSuccess();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (QTest::qWaitForWindowActive(window, ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describeWindow(window) << " did not become the active window within " << ms
                                         << " ms (active: " << describeWindow(QApplication::activeWindow()) << ")";
}

// Types into a box as a keyboard does, to the focus widget, once the box's window is active
// and the box has the focus; false, with a failure, when it cannot.
inline bool typeInto(QWidget* box, const QString& text) {
    const auto active = activate(box->window());
    if (active) box->setFocus(Qt::MouseFocusReason);
    if (!active || QApplication::focusWidget() != box) {
        ADD_FAILURE() << (active ? "the focus is on " + describeWindow(QApplication::focusWidget()) + ", not on " + box->objectName().toStdString() : active.message());
        return false;
    }
    QTest::keyClicks(QApplication::focusWidget(), text);
    return true;
}

// A key to the focus widget, once the window it belongs to is active.
inline bool pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const auto active = activate(window);
    if (active) QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    else ADD_FAILURE() << active.message();
    return active;
}

}  // namespace zx917::test
