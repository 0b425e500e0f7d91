// A label that shows a file name or a path. A name too wide for the box is shown whole in a
// smaller font, down to 7 pt; then on two lines where the box has room for them; only past that
// is it elided in the middle, so that its start and its end (the extension, and the digits that
// tell one release from the next) stay readable. The whole name is its tooltip.
#pragma once

#include <QEvent>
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
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange && !fitting_) {
            designed_ = font();
            fit();
        }
    }

private:
    void fit() {
        if (!designed_) designed_ = font();
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        QFont f = *designed_;
        for (qreal pt = designed_->pointSizeF(); pt >= kSmallestPointSize; pt -= 0.5) {
            f.setPointSizeF(pt);
            if (QFontMetrics(f).horizontalAdvance(name_) <= room.width()) return show(f, name_);
        }
        f.setPointSizeF(kSmallestPointSize);
        const QFontMetrics fm(f);
        if (2 * fm.lineSpacing() <= room.height()) {
            for (qsizetype cut = name_.size() - 1; cut > 0; --cut) {
                const QString first = name_.left(cut), second = name_.mid(cut);
                if (fm.horizontalAdvance(first) <= room.width() && fm.horizontalAdvance(second) <= room.width())
                    return show(f, first + "\n" + second);
            }
        }
        show(f, fm.elidedText(name_, Qt::ElideMiddle, room.width()));
    }
    void show(const QFont& f, const QString& text) {
        fitting_ = true;
        setFont(f);
        fitting_ = false;
        setText(text);
    }

    QString name_;
    std::optional<QFont> designed_;
    bool fitting_ = false;
};

}  // namespace zx917::ui
