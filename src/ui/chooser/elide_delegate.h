// Entries no wider than their list: a long name gives way (as the view's elide mode says)
// instead of pushing the list into a horizontal scroll.
#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <algorithm>

namespace zx917::ui {

class ElideDelegate : public QStyledItemDelegate {
public:
    explicit ElideDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), view_->viewport()->width()));
        return size;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace zx917::ui
