// velquin-dev kit-sheet: where a snap sheet rests, how it floats and where a release takes it.

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scheduler/scheduler.h"
#include "engine/scheduler/ticker.h"
#include "orlith_ui/detail/sheet_model.h"
#include "tools/velquin-dev/command.h"

namespace {

// The clock stands at zero and frame requests are dropped, so a settle begun by a release never
// advances and kitSheet can read it as it was set.
class StillDriver final : public engine::FrameDriver {
public:
    engine::Duration now() const override { return engine::Duration{0}; }
    void requestFrame() override {}
};

// Keeps what the model asks of its route in two plain fields. Restoring jumps straight to 1
// whatever the argument, and nothing here sets closed back to false.
class StillRoute final : public orlith::detail::SheetModelRoute {
public:
    double presentation() const override { return value; }
    bool closing() const override { return closed; }
    void dragPresentation(double v) override { value = v; }
    void restorePresentation(double) override { value = 1; }
    void closeRoute(double) override { closed = true; }
    double value = 1;
    bool closed = false;
};

// The comparison with zero also catches negative zero: -0.04 rounds to -0, which would print as
// "-0", and comes back as plain 0.
double tenth(double v) {
    const double r = std::round(v * 10) / 10;
    return r == 0 ? 0 : r;
}

// The whole text must be a number: "12px" stops after two characters and fails, as do "inf" and
// "nan". On failure out may already hold the parsed part, so use it only after true.
bool parseNumber(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

int kitSheet(velquin::dev::DevContext& ctx, const std::vector<std::string>& args) {
    const char* usage =
        "usage: velquin-dev kit-sheet --height H [--width W] [--keyboard K] [--content C] "
        "[--release-at H --velocity V]\n";
    // -1 means not given, which works because accepted heights, contents and release points are
    // never negative. A velocity may be, hence its separate flag.
    double height = -1, width = 1000, keyboard = 0, content = -1, releaseAt = -1, velocity = 0;
    bool hasVelocity = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) {
            ctx.err << "kit-sheet: " << a << " needs a value\n" << usage;
            return 2;
        }
        double v = 0;
        if (!parseNumber(args[++i], v)) {
            ctx.err << "kit-sheet: bad value for " << a << ": " << args[i] << "\n" << usage;
            return 2;
        }
        if (a == "--height" && v > 0) {
            height = v;
        } else if (a == "--width" && v > 0) {
            width = v;
        } else if (a == "--keyboard" && v >= 0) {
            keyboard = v;
        } else if (a == "--content" && v >= 0) {
            content = v;
        } else if (a == "--release-at" && v >= 0) {
            releaseAt = v;
        } else if (a == "--velocity") {
            velocity = v;
            hasVelocity = true;
        } else {
            ctx.err << "kit-sheet: bad argument " << a << " " << args[i] << "\n" << usage;
            return 2;
        }
    }
    if (height <= 0 || (hasVelocity && releaseAt < 0)) {
        ctx.err << usage;
        return 2;
    }
    // Order matters: the model is declared after these objects and the route, so it is destroyed
    // before any of them.
    StillDriver driver;
    engine::Scheduler scheduler(&driver);
    engine::ScopedScheduler scope(&scheduler);
    StillRoute route;
    orlith::detail::SheetModel model(route, engine::DefaultTickerProvider::instance(),
                                     content >= 0);
    if (content >= 0) {
        model.measured(content, height);
    }
    model.beginLayout(height, width, keyboard);
    const auto stops = model.stops();
    ctx.out << "stops " << tenth(stops[0]) << ' ' << tenth(stops[1]) << " top "
            << tenth(model.top()) << " scale " << std::round(model.scaleNow() * 1e4) / 1e4 << '\n';
    if (releaseAt >= 0) {
        const double scale = model.fingerDown();
        // Drag distance and velocity are divided by the scale from fingerDown. From height 500 to
        // 300 at scale 0.8 the drag is -250.
        model.dragBy((releaseAt - model.height()) / scale);
        model.dragEnd(velocity / scale);
        // A close is tested first, so it wins over whatever activity the model is left in.
        if (route.closed) {
            ctx.out << "close\n";
        } else if (const auto* s = std::get_if<orlith::detail::SheetSettling>(&model.activity())) {
            ctx.out << "settle " << s->stop << '\n';
        } else if (const auto* r = std::get_if<orlith::detail::SheetResting>(&model.activity())) {
            ctx.out << "settle " << r->stop << '\n';
        }
    }
    return 0;
}

[[maybe_unused]] const bool registered = velquin::dev::registerCommand(
    {"kit-sheet",
     "kit-sheet --height H [--width W] [--keyboard K] [--content C] [--release-at H "
     "--velocity V]   print a snap sheet's stops, top, floating scale and release",
     &kitSheet});

}  // namespace
