// A label that shows a file name or a path. A name too wide for the box is shown whole in a
// smaller font, down to 7 pt; then on two lines at 7 pt (the box grows down to hold the second,
// into the free space below it); only past that is it elided in the middle, so that its start
// and its end (the extension, and the digits that tell one release from the next) stay
// readable. The whole name is its tooltip.
#pragma once

#include <QEvent>
#include <algorithm>
#include <QLabel>
#include <QResizeEvent>
#include <optional>

namespace zx917::ui {

class NameLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setName(const QString& name) {
        name_ = name;
        setToolTip(name.trimmed().isEmpty() ? QString() : name);
        fit();
    }
    // The whole name; text() is what the box shows of it.
    const QString& name() const { return name_; }

    static constexpr qreal kSmallestPointSize = 7;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (fitting_) return;
        designedHeight_ = event->size().height();  // a resize from outside: the designed box
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && !fitting_) {
            designedHeight_ = -1;
            designed_ = font();
            fit();
        }
    }

private:
    void fit() {
        if (fitting_) return;
        if (!designed_) designed_ = font();
        if (designedHeight_ < 0) designedHeight_ = height();
        // A pixel to spare: the label's own size hint rounds the text's width up.
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin() - 1, -margin());
        QFont f = *designed_;
        for (qreal pt = designed_->pointSizeF(); pt >= kSmallestPointSize; pt -= 0.5) {
            f.setPointSizeF(pt);
            if (QFontMetrics(f).horizontalAdvance(name_) <= room.width()) return show(f, name_);
        }
        f.setPointSizeF(kSmallestPointSize);
        const QFontMetrics fm(f);
        // Two lines, split after the last place where the first still fits.
        for (qsizetype cut = name_.size() - 1; cut > 0; --cut) {
            const QString first = name_.left(cut), second = name_.mid(cut);
            if (fm.horizontalAdvance(first) <= room.width() && fm.horizontalAdvance(second) <= room.width())
                return show(f, first + "\n" + second, true);
        }
        show(f, fm.elidedText(name_, Qt::ElideMiddle, room.width()));
    }
    void show(const QFont& f, const QString& text, bool twoLines = false) {
        fitting_ = true;
        setFont(f);
        setText(text);
        resize(width(), twoLines ? std::max(designedHeight_, sizeHint().height()) : designedHeight_);
        fitting_ = false;
    }

    QString name_;
    std::optional<QFont> designed_;
    int designedHeight_ = -1;
    bool fitting_ = false;
};

}  // namespace zx917::ui
