// The station's board: a tile per slot with its state as a large word and a shape ("PASS ✓",
// "FAIL ✗", "BUSY" with its progress, "WAIT", "SKIP"), to be read from across the bench, not by
// colour alone. A failed tile is a button: pressing it acknowledges the failure.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "station/run_events.h"

class QGridLayout;

namespace zx917::station {

// The word and shape a state shows as on the board.
QString BoardWord(RowState state);

class SlotTile : public QAbstractButton {
public:
    SlotTile(const QString& name, QWidget* parent);
    // USED: the slot is ticked; an idle one that is not shows "OFF".
    void showState(const RowView& view, bool used);
    // The large word's pixel height as last drawn.
    int wordPixels() const { return wordPixels_; }
    QRect wordRect() const { return wordRect_; }
    QSize sizeHint() const override { return {160, 90}; }
    // Delete on the tile: what ends its slot's run, for a keyboard without the table's buttons.
    std::function<void()> onCancel;

private:
    QString word() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString name_;
    RowState state_ = RowState::Waiting;
    bool off_ = false;
    int percent_ = -1;  // a transfer's progress; none when below 0
    int wordPixels_ = 0;
    QRect wordRect_;
};

class SlotBoard : public QWidget {
public:
    explicit SlotBoard(QWidget* parent);
    // A tile for each of these names, in their order, laid out as near square as the slots allow.
    void setSlots(const std::vector<QString>& names);
    SlotTile* tile(int i) const { return tiles_[static_cast<std::size_t>(i)]; }
    int tiles() const { return static_cast<int>(tiles_.size()); }

private:
    QGridLayout* grid_;
    std::vector<SlotTile*> tiles_;
};

}  // namespace zx917::station
