#pragma once
// The kit's scopes (theme, media, direction) above a view under test.

#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"

namespace velquin::testing {

class PageTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ensureGuiApplication(); }

    orlith::MediaQueryData media;
    engine::TextDirection direction = engine::TextDirection::ltr;
    orlith::ThemeDataPtr theme = orlith::ThemeData::create();

    engine::ViewPtr wrap(engine::ViewPtr child) const {
        return engine::make<orlith::MediaQuery>(
            media, engine::make<orlith::Theme>(
                       theme, engine::make<engine::Directionality>(
                                  direction, engine::make<engine::Align>(
                                                 engine::Alignment::topLeft(), std::move(child)))));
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
