#pragma once
// The app's scopes (testing::withAppScopes) above a view under test, at the top left.

#include <gtest/gtest.h>

#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace velquin::testing {

class PageTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ensureGuiApplication(); }

    orlith::MediaQueryData media;
    engine::TextDirection direction = engine::TextDirection::ltr;
    orlith::ThemeDataPtr theme = orlith::ThemeData::create();

    // The container of the scopes; a test may put its own below them.
    reactive::Container appContainer;

    engine::ViewPtr wrap(engine::ViewPtr child) {
        return withAppScopes(
            appContainer,
            engine::make<engine::Align>(engine::Alignment::topLeft(), std::move(child)),
            {.size = size, .theme = theme, .direction = direction, .media = media});
    }
    void show(engine::ViewPtr child) {
        media.size = size;
        tester.setSize(size);
        tester.pumpView(wrap(std::move(child)));
    }
    engine::Rect rectOf(engine::Element* e) const { return tester.globalRect(e); }

    engine::Size size{1280, 880};
    engine::ViewTester tester{{1280, 880}};
};

}  // namespace velquin::testing
