// One keystroke in a text field on a busy page at 1280 x 880: a form of twelve decorated
// fields and a search field over a 200-row list. The frame after the key rebuilds only the
// field (counted by `outsideBuilds`) and repaints only its boundary (`picturesDrawn`).

#include <benchmark/benchmark.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/font_stand_ins.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/search_field.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace {

using namespace orlith;
using engine::make;
using engine::ViewPtr;

const engine::Size kPage(1280, 880);

// Owns what the views point back to: the first field holds the address of `first` and both
// builders capture `this`, so a Page must stay in place and outlive the tree built from it.
struct Page {
    std::vector<engine::TextEditingControllerPtr> fields;
    engine::TextEditingControllerPtr search = std::make_shared<engine::TextEditingController>();
    engine::FocusNode first{QStringLiteral("first")};
    // Raised by the row builder and by the builder around the form, so a frame that rebuilds just
    // a field inside them adds nothing.
    int outsideBuilds = 0;

    // To be called once per Page: each call appends twelve controllers, so after a second one
    // `fields[0]` would belong to the earlier tree while `first` went to the new one.
    ViewPtr build() {
        std::vector<ViewPtr> form;
        for (int i = 0; i < 12; ++i) {
            fields.push_back(std::make_shared<engine::TextEditingController>());
            TextField::Options o;
            o.controller = fields.back();
            o.focusNode = i == 0 ? &first : nullptr;
            InputDecoration d;
            d.hintText = QString("Field %1").arg(i + 1);
            d.isDense = true;
            // Rows hold four fields, so this puts a prefix on the second column (i = 1, 5, 9) and
            // the next test a suffix on the third (i = 2, 6, 10).
            if (i % 4 == 1) {
                d.prefixText = "€ ";
            }
            if (i % 4 == 2) {
                d.suffixText = " /mo";
            }
            o.decoration = d;
            form.push_back(make<engine::SizedBox>(300.0, std::nullopt, make<TextField>(o)));
        }
        SearchField::Options s;
        s.controller = search;
        s.onChanged = [](const QString&) {};
        SliverOrlithList::Options list;
        list.itemCount = 200;
        list.estimatedItemExtent = 48;
        list.itemBuilder = [this](engine::BuildContext&, int i) -> ViewPtr {
            ++outsideBuilds;
            DecorationListItem::Options o;
            o.onTap = [] {};
            return make<DecorationListItem>(engine::text(QString("Row %1").arg(i)), o);
        };
        ViewPtr top = make<engine::Builder>([this, form, s](engine::BuildContext&) -> ViewPtr {
            ++outsideBuilds;
            std::vector<ViewPtr> rows;
            // Takes four fields at a time without a bounds check, so the size of `form` has to
            // stay a multiple of four.
            for (size_t i = 0; i < form.size(); i += 4) {
                rows.push_back(engine::row({form[i], form[i + 1], form[i + 2], form[i + 3]},
                                           engine::rowConfig()));
            }
            rows.push_back(make<engine::SizedBox>(600.0, std::nullopt, make<SearchField>(s)));
            return engine::column(std::move(rows));
        });
        MediaQueryData media;
        media.size = kPage;
        return make<MediaQuery>(
            media,
            make<Theme>(ThemeData::create(),
                        make<UiLocalizationsScope>(
                            std::make_shared<test_support::EnglishTexts>(),
                            make<engine::Directionality>(
                                engine::TextDirection::ltr,
                                engine::column({top, make<engine::Expanded>(make<OrlithListView>(
                                                         list, std::nullopt,
                                                         engine::ScrollViewOptions{}))})))));
    }
};

void BM_TextFieldKeystroke(benchmark::State& state) {
    engine::ensureGuiApplication();
    static bool fonts = (installFontStandIns(), true);
    (void)fonts;
    // Declared before the tester and thus destroyed after it, so the focus node and the counter
    // are still there while the tree is torn down.
    Page page;
    engine::ViewTester tester{kPage};
    const engine::Duration frame(16667);
    tester.pumpView(page.build());
    // The focus change gets its own untimed frame, so that its cost does not fall on the first
    // measured key.
    page.first.requestFocus();
    tester.pump(frame);
    tester.render();
    int builds = 0, pictures = 0, frames = 0;
    for (auto _ : state) {
        // Keeps the text short so that the cost of a key does not grow with the run. The clearing
        // frame is not timed, and its builds are not counted because `before` is read after it.
        if (page.fields[0]->text().size() > 40) {
            state.PauseTiming();
            page.fields[0]->clear();
            tester.pump(frame);
            tester.render();
            state.ResumeTiming();
        }
        const int before = page.outsideBuilds;
        tester.sendKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        tester.pump(frame);
        benchmark::DoNotOptimize(tester.render());
        builds += page.outsideBuilds - before;
        pictures += tester.host().lastRasterStats().picturesDrawn;
        ++frames;
    }
    // The cast keeps fractions: 3 builds over 2 frames report 1.5, not 1. Without frames the
    // result is 0.
    state.counters["outsideBuilds"] = frames ? double(builds) / frames : 0;
    state.counters["picturesDrawn"] = frames ? double(pictures) / frames : 0;
}
BENCHMARK(BM_TextFieldKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
