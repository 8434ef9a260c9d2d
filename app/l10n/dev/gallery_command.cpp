// velquin-dev gallery: renders the kit's gallery sheets to PNG files, each under the kit's app
// view in the chosen brightness and locale, with every control put into its states by real
// input (a mouse over the hovered cells, fingers held on the pressed ones, Tab for focus).

#include <QDir>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <ostream>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/locale.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/traversal.h"
#include "engine/testing/view_tester.h"
#include "orlith_ui/gallery/gallery.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/theme_data.h"
#include "tools/velquin-dev/command.h"

namespace {

using orlith::gallery::CellState;
using orlith::gallery::GalleryCell;

// Follows the parent links upwards. An element counts as inside itself, and a null element is
// inside nothing, which covers focus nodes without a context.
bool inside(const engine::Element* e, const engine::Element* ancestor) {
    for (; e; e = e->parent()) {
        if (e == ancestor) {
            return true;
        }
    }
    return false;
}

// Puts one sheet into its states and returns the frame.
class SheetRun {
public:
    // The tester is held by reference and must outlive the run.
    SheetRun(engine::ViewTester& tester, std::vector<GalleryCell> cells)
        : t_(tester), cells_(std::move(cells)) {}

    QImage run() {
        // Settles first, since the pointer positions below are computed from the laid-out
        // rectangles.
        t_.pumpAndSettle();
        // Fingers first (a press clears the keyboard-focus flag), then one mouse per hovered
        // cell, each its own device.
        int device = 1;
        for (const GalleryCell& c : cells_) {
            engine::Element* e = element(c);
            // A cell whose key finds no element is skipped, and the rest of the sheet is still
            // rendered.
            if (!e) {
                continue;
            }
            const engine::Rect rect = t_.globalRect(e);
            // A given touch point is relative to the cell's top left: with the cell at (40, 20)
            // and a point of (5, 6), the finger lands at (45, 26). Without one it lands in the
            // centre.
            const engine::Offset at = c.touch.at ? rect.topLeft() + *c.touch.at : rect.center();
            if (c.state == CellState::pressed) {
                t_.pointerKind = engine::PointerDeviceKind::touch;
                // This finger is not lifted anywhere in the run, so the cell is still pressed when
                // the frame is rendered.
                const int finger = t_.pointerDown(at);
                if (c.touch.drag) {
                    moveFinger(finger, at, *c.touch.drag);
                }
            } else if (c.state == CellState::tapped) {
                t_.pointerKind = engine::PointerDeviceKind::touch;
                if (c.touch.drag) {
                    const int finger = t_.pointerDown(at);
                    moveFinger(finger, at, *c.touch.drag);
                    // Still before it lifts, so nothing flings on past where it was let go.
                    t_.pump(std::chrono::milliseconds(120));
                    // Lifts at the point where moveFinger's last step ended, so the release adds
                    // no movement of its own.
                    t_.pointerUp(finger, at + *c.touch.drag);
                } else {
                    t_.tapAt(at);
                }
                // Gives the effect of the tap the time that the cell asks for before the next cell
                // gets its input.
                t_.pump(c.touch.settle);
            } else if (c.state == CellState::hovered) {
                engine::PointerEvent hover;
                hover.type = engine::PointerEventType::hover;
                hover.kind = engine::PointerDeviceKind::mouse;
                hover.device = device++;
                hover.position = at;
                hover.timeStamp = t_.now();
                t_.host().dispatchPointer(hover);
            }
        }
        // The loop above may have left the tester's pointer kind at touch, so it is set back
        // before the frame is taken.
        t_.pointerKind = engine::PointerDeviceKind::mouse;
        t_.pump(std::chrono::milliseconds(400));
        // A deep copy, because focused cells are painted into this image while the tester goes on
        // rendering.
        QImage frame = t_.render().copy();
        // One focus at a time: each focused cell is reached by Tab and copied into the frame.
        for (const GalleryCell& c : cells_) {
            if (c.state != CellState::focused) {
                continue;
            }
            engine::Element* e = element(c);
            // A cell that Tab cannot reach keeps the look it has in the frame taken above.
            if (!e || !tabTo(e)) {
                continue;
            }
            t_.pump(std::chrono::milliseconds(400));
            const QImage focused = t_.render();
            const double dpr = focused.devicePixelRatio();
            // The margin of 8 on each side brings along what is drawn just outside the cell, such
            // as a focus outline. toAlignedRect rounds outwards, so no partly covered edge is
            // lost.
            const QRect area = t_.globalRect(e).adjusted(-8, -8, 8, 8).toAlignedRect();
            const QRect px(int(area.x() * dpr), int(area.y() * dpr), int(area.width() * dpr),
                           int(area.height() * dpr));
            QPainter p(&frame);
            // Source mode replaces the pixels instead of blending, so translucent parts of the
            // focused rendering do not mix with the unfocused ones below them.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(px.topLeft(), focused.copy(px));
        }
        return frame;
    }

private:
    engine::Element* element(const GalleryCell& c) { return t_.find(t_.findByKey(c.key)); }

    // A finger's path at a steady pace, one move a frame.
    void moveFinger(int finger, engine::Offset from, engine::Offset by) {
        constexpr int kSteps = 12;
        // Counts from 1 to kSteps so that the last move lands on the full distance: a drag of 60
        // goes 5, 10 and so on up to 60, over 12 * 16 = 192 ms.
        for (int i = 1; i <= kSteps; ++i) {
            // Time advances before the move, so successive moves carry different times and the
            // drag has a finite speed.
            t_.pump(std::chrono::milliseconds(16));
            t_.pointerMove(finger, from + by * (double(i) / kSteps));
        }
    }

    // Focuses the node before the cell's first focusable one by code, then presses Tab, so
    // the cell takes focus from a key.
    bool tabTo(engine::Element* cell) {
        engine::FocusManager& m = t_.focusManager();
        std::vector<engine::FocusNode*> nodes = m.rootScope().traversalDescendants();
        if (nodes.empty()) {
            return false;
        }
        engine::FocusNode* target = nullptr;
        // A cell may hold several focusable nodes; the first one in this list becomes the target.
        for (engine::FocusNode* n : nodes) {
            if (inside(n->context(), cell)) {
                target = n;
                break;
            }
        }
        if (!target) {
            return false;
        }
        // Sorted by the policy that governs the target, so that the neighbour picked below is the
        // node from which Tab leads to it.
        nodes = engine::FocusTraversalPolicy::of(*target).sortDescendants(nodes, *target);
        auto it = std::find(nodes.begin(), nodes.end(), target);
        // The order wraps around: among A, B, C with target A, focus starts at C. With a single
        // node, that node is its own predecessor.
        engine::FocusNode* before = it == nodes.begin() ? nodes.back() : *(it - 1);
        before->requestFocus();
        // One press normally suffices. The loop allows as many presses as there are nodes and then
        // gives up, so a cell that refuses focus cannot hang the run. Focus on any node in the
        // cell counts, not just on the target.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            t_.sendKey(Qt::Key_Tab);
            engine::FocusNode* now = m.primaryFocus();
            if (now && inside(now->context(), cell)) {
                return true;
            }
        }
        return false;
    }

    engine::ViewTester& t_;
    std::vector<GalleryCell> cells_;
};

}  // namespace

// Returns 2 for unusable arguments, a sheet name without a match included, 1 when the directory or
// a file cannot be written, and 0 otherwise.
VELQUIN_DEV_COMMAND(gallery,
                    "gallery --out DIR [--dark] [--locale L] [--sheet NAME]   render the UI "
                    "kit's gallery sheets to DIR/<sheet>.png") {
    std::optional<std::filesystem::path> out;
    bool dark = false;
    QString localeTag = "en";
    std::optional<std::string> only;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the main loop does not read it again as an option. Whatever
        // follows is taken, even a word beginning with dashes; null means that the arguments have
        // run out.
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (a == "--dark") {
            dark = true;
        } else if (a == "--out" || a == "--locale" || a == "--sheet") {
            const std::string* v = value();
            if (!v) {
                ctx.err << "gallery: " << a << " needs a value\n";
                return 2;
            }
            if (a == "--out") {
                out = *v;
            } else if (a == "--locale") {
                localeTag = QString::fromStdString(*v);
            } else {
                only = *v;
            }
        } else {
            ctx.err << "gallery: unknown argument " << a << "\n";
            return 2;
        }
    }
    if (!out) {
        ctx.err << "usage: velquin-dev gallery --out DIR [--dark] [--locale L] [--sheet NAME]\n";
        return 2;
    }
    const std::optional<velquin::Locale> locale = velquin::getLocaleForString(localeTag);
    // Only the language has to match, so a region that is not in the supported list passes as
    // well.
    if (!locale || !velquin::AppLocalizations::isSupported(*locale)) {
        ctx.err << "gallery: no texts for locale " << localeTag.toStdString() << "\n";
        return 2;
    }
    std::error_code ec;
    // A directory that already exists is no error here; the sheets are written into it.
    std::filesystem::create_directories(*out, ec);
    if (ec) {
        ctx.err << "gallery: cannot create " << out->string() << ": " << ec.message() << "\n";
        return 1;
    }

    // Comes after the argument checks, so a mistyped command is answered without starting a GUI
    // application.
    engine::ensureGuiApplication();
    orlith::ThemeData::Options darkOptions;
    darkOptions.brightness = orlith::Brightness::dark;
    const orlith::ThemeDataPtr light = orlith::ThemeData::create();
    const orlith::ThemeDataPtr night = orlith::ThemeData::create(darkOptions);
    // Loading also sets the process-wide current locale, which the accessors behind these texts
    // read at each call. One object therefore serves all the sheets.
    const auto texts = velquin::AppUiLocalizationsDelegate().load(*locale);
    const QString tag = locale->toString();

    int written = 0;
    for (const orlith::gallery::GallerySheet& sheet : orlith::gallery::gallerySheets()) {
        if (only && *only != sheet.name) {
            continue;
        }
        // A new tester for each sheet, so held fingers, hovering mice and focus do not carry over
        // to the next one.
        engine::ViewTester tester(sheet.size, 1.0);
        orlith::gallery::GalleryPage page = sheet.build();
        orlith::OrlithApp::Options o;
        o.theme = light;
        o.darkTheme = night;
        o.themeMode = dark ? orlith::ThemeMode::dark : orlith::ThemeMode::light;
        o.locale = tag;
        o.supportedLocales = {tag};
        // The delegate accepts any locale name and ignores the one it is asked for: it hands out
        // the texts loaded above.
        o.localizationsDelegates = {orlith::uiLocalizationsDelegate(
            [](const QString&) { return true; },
            [texts](const QString&) -> orlith::UiLocalizationsPtr { return texts; })};
        o.home = page.view;
        tester.pumpView(engine::make<orlith::OrlithApp>(std::move(o)));
        const QImage frame = SheetRun(tester, page.cells).run();
        const std::filesystem::path file = *out / (sheet.name + ".png");
        if (!frame.save(QString::fromStdString(file.string()), "PNG")) {
            ctx.err << "gallery: cannot write " << file.string() << "\n";
            // Stops at the first failure; sheets written before it stay on disk.
            return 1;
        }
        ctx.out << "wrote " << file.string() << "\n";
        ++written;
    }
    if (written == 0) {
        ctx.err << "gallery: no sheet named " << only.value_or("") << "\n";
        return 2;
    }
    return 0;
}
