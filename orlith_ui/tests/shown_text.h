#pragma once
// Finds text on screen as a user reads it: in a text view, or in a selectable text such as a
// dialog's message (which is shown through a read-only field, not a text view).

#include <QString>

#include "engine/testing/view_tester.h"
#include "orlith_ui/selectable_text.h"

namespace orlith::testing {

inline bool showsText(engine::ViewTester& tester, const QString& text) {
    if (!tester.findByText(text).empty())
        return true;
    return !tester
                .findAll([&](engine::Element& e) {
                    const auto* v = dynamic_cast<const SelectableText*>(&e.view());
                    return v && v->options.span && v->options.span->toPlainText() == text;
                })
                .empty();
}

}  // namespace orlith::testing
