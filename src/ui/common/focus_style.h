// The style of the windows with the focus always shown: the platform's style draws its focus
// mark only after a Tab, but the pages move the focus themselves and a keyboard user must see
// where it is at every moment.
#pragma once

#include <QProxyStyle>
#include <QStyleOption>

namespace zx917::ui {

class FocusShown : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        shown(o, [&] { QProxyStyle::drawPrimitive(e, o, p, w); });
    }
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        shown(o, [&] { QProxyStyle::drawControl(e, o, p, w); });
    }
    void drawComplexControl(ComplexControl c, const QStyleOptionComplex* o, QPainter* p, const QWidget* w) const override {
        shown(o, [&] { QProxyStyle::drawComplexControl(c, o, p, w); });
    }

private:
    template <typename Draw>
    static void shown(const QStyleOption* o, Draw draw) {
        // The option is the caller's, lent for this call: its state is put back after.
        auto* option = const_cast<QStyleOption*>(o);
        const State was = option ? option->state : State();
        if (option && (option->state & State_HasFocus)) option->state |= State_KeyboardFocusChange;
        draw();
        if (option) option->state = was;
    }
};

}  // namespace zx917::ui
