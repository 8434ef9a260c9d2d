/*
 * Mounts a view under the scopes described by `scope` and pumps it into a 400 x 300 tester. The
 * scopes are rebuilt from `scope` at each show(), so a test edits that field first and then shows
 * the view; an edit alone has no effect on the mounted tree. Lookups and pumps afterwards work on
 * the same `tester`, and probe() supplies a view whose only work is to hand its build context to a
 * callback.
 */
#pragma once
// A tester with the kit's scopes above the view under test: theme, media, directionality and
// the focus adapter that installs the key and pointer hooks.

#include <gtest/gtest.h>

#include "engine/focus/actions.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/remote_focus_adapter.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"

namespace orlith::testing {

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApp(); }

    struct Scope {
        ThemeDataPtr theme;
        MediaQueryData media;
        engine::TextDirection direction = engine::TextDirection::ltr;
    };
    Scope scope{ThemeData::create(), MediaQueryData{}, engine::TextDirection::ltr};

    engine::ViewPtr wrap(engine::ViewPtr child) const {
        // Align sits innermost so that the child keeps its own size at the top left instead of
        // being stretched to the whole view.
        return engine::make<MediaQuery>(
            scope.media,
            engine::make<Theme>(
                scope.theme,
                engine::make<engine::Directionality>(
                    scope.direction,
                    engine::make<RemoteFocusAdapter>(
                        false, engine::defaultShortcutsAndActions(engine::make<engine::Align>(
                                   engine::Alignment::topLeft(), child))))));
    }
    void show(engine::ViewPtr child) { tester.pumpView(wrap(std::move(child))); }

    template <class V>
    engine::Element* one() {
        return tester.find(tester.findByType<V>());
    }
    template <class R>
    R* box(engine::Element* e) {
        // Null for a missing element and also for a render object of another type, so check the
        // result before use.
        return e ? dynamic_cast<R*>(e->findRenderObject()) : nullptr;
    }
    engine::Offset centerOf(engine::Element* e) { return tester.globalRect(e).center(); }
    void pumpMs(int ms) { tester.pump(std::chrono::milliseconds(ms)); }

    engine::ViewTester tester{{400, 300}};
};

// Runs `fn` with the context of a view placed where it stands.
inline engine::ViewPtr probe(std::function<void(engine::BuildContext&)> fn) {
    // `fn` is copied into the builder and runs at every build, so what it captures by reference
    // must outlive the mounted view.
    return engine::make<engine::Builder>([fn](engine::BuildContext& c) -> engine::ViewPtr {
        fn(c);
        return engine::make<engine::SizedBox>(0.0, 0.0);
    });
}

}  // namespace orlith::testing
