/*
 * Shows each slot as a focusable, painted tile, and lays the tiles out in a grid. A tile caches
 * the state, percent and OFF flag from showState, updates its accessible name and tooltip only
 * when one of them changes, and paints a state colour with the slot name, a large state word and,
 * while transferring, a progress bar. SlotBoard replaces all its tiles whenever setSlots is
 * called.
 */
#include "station/slot_board.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace zx917::station {

namespace {

struct Look {
    QColor fill, ink;
};

// Done, Failed or Cancelled, and the two busy states each get their own fill and ink. Waiting and
// Skipped share the default look.
Look LookOf(RowState state) {
    switch (state) {
        case RowState::Done:
            return {QColor(0x1b, 0x7a, 0x2e), Qt::white};
        case RowState::Failed:
        case RowState::Cancelled:
            return {QColor(0xb3, 0x1b, 0x1b), Qt::white};
        case RowState::Identifying:
        case RowState::Transferring:
            return {QColor(0xf2, 0xc0, 0x3a), Qt::black};
        default:
            return {QColor(0xd8, 0xd8, 0xd8), Qt::black};
    }
}

}  // namespace

QString BoardWord(RowState state) {
    switch (state) {
        case RowState::Done:
            return QString("PASS") + QChar(0x2009) + QChar(0x2713);
        // A cancelled unit is not done either: it needs the operator as a failure does.
        case RowState::Failed:
        case RowState::Cancelled:
            return QString("FAIL") + QChar(0x2009) + QChar(0x2717);
        case RowState::Identifying:
        case RowState::Transferring:
            return "BUSY";
        case RowState::Skipped:
            return "SKIP";
        default:
            return "WAIT";
    }
}

SlotTile::SlotTile(const QString& name, QWidget* parent) : QAbstractButton(parent), name_(name) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(60, 40);
    // The accessible name is still empty here, so this first call always gets past the no-change
    // check in showState.
    showState(RowView{}, true);
}

void SlotTile::showState(const RowView& view, bool used) {
    // OFF is shown only for a waiting slot that is not in use. Once a run has given it another
    // state, that state shows.
    const bool off = !used && view.state == RowState::Waiting;
    // The percent is worked out in 64-bit arithmetic before narrowing: 512 of 2048 bytes gives 25.
    // It is -1 unless transferring with a known total.
    const int percent = view.state == RowState::Transferring && view.total > 0
                            ? static_cast<int>(100 * view.bytes / view.total)
                            : -1;
    // Repaints and new accessibility text happen only when state, percent or OFF change.
    if (view.state == state_ && percent == percent_ && off == off_ && !accessibleName().isEmpty()) return;
    state_ = view.state;
    percent_ = percent;
    off_ = off;
    QString said = name_ + ": " + word();
    if (percent_ >= 0) said += QString(" %1 %").arg(percent_);
    setAccessibleName(said);
    setToolTip(state_ == RowState::Failed || state_ == RowState::Cancelled ? "Press to acknowledge the failure"
               : state_ == RowState::Transferring || state_ == RowState::Identifying ? "Delete cancels this slot's download"
                                                                                    : QString());
    update();
}

void SlotTile::keyPressEvent(QKeyEvent* event) {
    // Delete goes to onCancel only when one is set. Every other key keeps the button's normal
    // handling.
    if (event->key() == Qt::Key_Delete && onCancel) return onCancel();
    QAbstractButton::keyPressEvent(event);
}

QString SlotTile::word() const {
    return off_ ? "OFF" : BoardWord(state_);
}

void SlotTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Look look = LookOf(state_);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.fillRect(box, look.fill);
    if (hasFocus()) {
        // Seen on every fill: black outside, white within.
        p.setPen(QPen(Qt::black, 4));
        p.drawRect(box.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(box.adjusted(5, 5, -5, -5));
    }
    p.setPen(look.ink);
    // The slot's name on top, a fifth of the tile; the word below as large as fits.
    QFont nameFont = font();
    // For a 100-pixel-high box, the name is drawn at 16 pixels in a box 20 high. ElideLeft keeps
    // the end of a long name.
    nameFont.setPixelSize(std::max(9, static_cast<int>(box.height() / 6)));
    p.setFont(nameFont);
    const QRectF nameBox(box.left() + 6, box.top() + 2, box.width() - 12, box.height() / 5);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(name_, Qt::ElideLeft, static_cast<int>(nameBox.width())));
    const QString word = this->word();
    // The word gets three quarters of the height, or 0.55 when a bar needs room below it.
    const QRectF wordBox(box.left() + 3, nameBox.bottom(), box.width() - 6, box.height() * (percent_ >= 0 ? 0.55 : 0.75));
    QFont big = font();
    big.setBold(true);
    big.setPixelSize(std::max(8, static_cast<int>(wordBox.height() * 0.8)));
    const qreal wide = QFontMetricsF(big).horizontalAdvance(word);
    // The font starts at 80% of the word box height. If the word is too wide it shrinks in
    // proportion: 60 px with a 150-pixel word in a 120-pixel box becomes 48 px. It never goes
    // below 8 px.
    if (wide > wordBox.width()) big.setPixelSize(std::max(8, static_cast<int>(big.pixelSize() * wordBox.width() / wide)));
    // The size and rectangle used for the word are kept after each paint.
    wordPixels_ = big.pixelSize();
    wordRect_ = wordBox.toAlignedRect();
    p.setFont(big);
    p.drawText(wordBox, Qt::AlignCenter, word);
    if (percent_ >= 0) {
        // The transfer's progress: a bar with its figure.
        const QRectF bar(box.left() + 8, wordBox.bottom() + 2, box.width() - 16, box.bottom() - wordBox.bottom() - 8);
        p.setPen(QPen(look.ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(bar);
        p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * percent_ / 100.0, bar.height()), look.ink);
        QFont small = nameFont;
        small.setBold(true);
        p.setFont(small);
        // Past half, the figure sits over filled ink, so it is drawn in the fill colour to stay
        // readable.
        p.setPen(percent_ > 50 ? look.fill : look.ink);
        p.drawText(bar, Qt::AlignCenter, QString("%1 %").arg(percent_));
    }
}

SlotBoard::SlotBoard(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(4);
}

void SlotBoard::setSlots(const std::vector<QString>& names) {
    // Deleting a tile also removes it from the grid, so the layout is rebuilt from empty.
    for (SlotTile* t : tiles_) delete t;
    tiles_.clear();
    // Twice as wide as high: 8 slots in 2 rows of 4, 16 in 3 of 6.
    const int n = static_cast<int>(names.size());
    // Columns are ceil(sqrt(2n)): 8 slots give 4 columns in 2 rows, and 16 give 6 columns in 3
    // rows. With no slots there is 1 column and no tiles.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(2.0 * n))));
    for (int i = 0; i < n; ++i) {
        auto* t = new SlotTile(names[static_cast<std::size_t>(i)], this);
        // Each tile is named after its position in the list, starting at tile0.
        t->setObjectName("tile" + QString::number(i));
        grid_->addWidget(t, i / columns, i % columns);
        tiles_.push_back(t);
    }
}

}  // namespace zx917::station
