// velquin-dev kit-banners: runs the banner host on virtual time and prints what it shows.

#include <QString>
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/banner.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"
#include "tools/velquin-dev/command.h"

namespace {

// One parsed --show value; ms counts virtual time from the start of the run.
struct Shown {
    long ms = 0;
    QString text;
    orlith::BannerLevel level = orlith::BannerLevel::info;
    bool tap = false;
};

// Takes plain digits only, so signs, spaces and fractions are refused. The limit of nine digits
// keeps the value at or below 999999999, which fits even a 32-bit long, so stol cannot throw here.
bool parseMillis(const std::string& s, long& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) {
        return false;
    }
    out = std::stol(s);
    return true;
}

// The match is exact and case-sensitive; out is left alone when no name fits.
bool parseLevel(const std::string& s, orlith::BannerLevel& out) {
    using orlith::BannerLevel;
    const std::pair<const char*, BannerLevel> names[] = {{"info", BannerLevel::info},
                                                         {"success", BannerLevel::success},
                                                         {"warning", BannerLevel::warning},
                                                         {"error", BannerLevel::error}};
    for (const auto& [name, level] : names) {
        if (s == name) {
            out = level;
            return true;
        }
    }
    return false;
}

// MS:LEVEL:TEXT[:tap]; the text may hold colons of its own.
bool parseShow(const std::string& spec, Shown& out) {
    const size_t a = spec.find(':');
    // A missing first colon is carried over into b, so the single npos test below covers both.
    // Only the first two colons split: "100:info:a:b" gives 100, info and the text "a:b".
    const size_t b = a == std::string::npos ? a : spec.find(':', a + 1);
    if (b == std::string::npos || !parseMillis(spec.substr(0, a), out.ms) ||
        !parseLevel(spec.substr(a + 1, b - a - 1), out.level)) {
        return false;
    }
    std::string text = spec.substr(b + 1);
    // The size test comes first because the subtraction would wrap on a shorter text.
    // "0:info:Hi:tap" becomes the text "Hi" with tap set, so a text that should really end in
    // ":tap" cannot be given without being read as the flag.
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, ":tap") == 0) {
        out.tap = true;
        text.resize(text.size() - 4);
    }
    out.text = QString::fromStdString(text);
    return true;
}

// Escapes quotes and backslashes so that the end of each text stays clear in the output. Going
// byte by byte does not split UTF-8 characters, since neither of these two bytes occurs inside a
// multi-byte sequence.
std::string quoted(const QString& text) {
    std::string s = "\"";
    for (char c : text.toStdString()) {
        if (c == '"' || c == '\\') {
            s += '\\';
        }
        s += c;
    }
    return s + "\"";
}

}  // namespace

namespace {

int kitBanners(velquin::dev::DevContext& ctx, const std::vector<std::string>& args) {
    bool stacked = false;
    std::vector<Shown> shows;
    std::vector<long> ats;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--stacked") {
            stacked = true;
            continue;
        }
        if (a != "--show" && a != "--at") {
            ctx.err << "kit-banners: unknown argument " << a << "\n";
            return 2;
        }
        // Each option takes the values up to the next option.
        bool any = false;
        // Values of repeated options add up. A text may itself begin with dashes, as in
        // "0:info:--x", because the value as a whole still starts with a digit.
        while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
            const std::string& v = args[++i];
            any = true;
            if (a == "--show") {
                Shown s;
                if (!parseShow(v, s)) {
                    ctx.err << "kit-banners: --show needs MS:LEVEL:TEXT[:tap] with LEVEL one of "
                               "info, success, warning, error; got "
                            << v << "\n";
                    return 2;
                }
                shows.push_back(s);
            } else {
                long ms = 0;
                if (!parseMillis(v, ms)) {
                    ctx.err << "kit-banners: --at needs milliseconds; got " << v << "\n";
                    return 2;
                }
                ats.push_back(ms);
            }
        }
        if (!any) {
            ctx.err << "kit-banners: " << a << " needs a value\n";
            return 2;
        }
    }
    // Only --at is required; without any --show the command prints empty lists.
    if (ats.empty()) {
        ctx.err << "usage: velquin-dev kit-banners [--stacked] --show MS:LEVEL:TEXT[:tap]... "
                   "--at MS...\n";
        return 2;
    }
    // A stable sort keeps banners with the same time in command-line order, which is the order
    // they are handed to the host. The print times need no such care, as equal numbers are
    // interchangeable.
    std::stable_sort(shows.begin(), shows.end(),
                     [](const Shown& x, const Shown& y) { return x.ms < y.ms; });
    std::sort(ats.begin(), ats.end());

    engine::ensureGuiApplication();
    engine::ViewTester tester({stacked ? 1000.0 : 400.0, 700.0}, 1.0);
    using engine::make;
    tester.pumpView(make<orlith::MediaQuery>(
        orlith::MediaQueryData{},
        make<orlith::Theme>(
            orlith::ThemeData::create(),
            make<orlith::BannerHost>(stacked, 0, make<engine::SizedBox>(1000.0, 700.0)))));
    // The state is looked up only after pumpView, since it does not exist until the tree has been
    // mounted.
    orlith::BannerHostState* host =
        orlith::BannerHost::maybeOf(*tester.find(tester.findByType<orlith::BannerHost>()));

    long now = 0;
    auto advance = [&](long to) {
        // Virtual time only moves forward, and a repeated time pumps nothing.
        if (to > now) {
            tester.pump(std::chrono::milliseconds(to - now));
            now = to;
        }
    };
    size_t next = 0;
    for (long at : ats) {
        // Banners due exactly at a print time are shown before printing. With shows at 0 and 500
        // and a print at 500, the first is shown, 500 ms are pumped, the second is shown and the
        // line is printed with no further pump. Shows later than the last print time are never
        // reached.
        while (next < shows.size() && shows[next].ms <= at) {
            advance(shows[next].ms);
            const Shown& s = shows[next++];
            // The tap flag only makes the callback non-null; the callback itself does nothing.
            host->show(s.text, s.level, s.tap ? std::function<void()>([] {}) : nullptr);
        }
        advance(at);
        ctx.out << at << " shown:";
        for (const orlith::BannerEntry& e : host->entries()) {
            // Entries the host still holds but no longer marks as shown are left out of the line.
            if (e.shown) {
                ctx.out << ' ' << quoted(e.message.text);
            }
        }
        ctx.out << " queued:";
        for (const orlith::BannerMessage& m : host->queue()) {
            ctx.out << ' ' << quoted(m.text);
        }
        ctx.out << '\n';
    }
    return 0;
}

// The name has a dash, which the registration macro cannot spell.
[[maybe_unused]] const bool registered = velquin::dev::registerCommand(
    {"kit-banners",
     "kit-banners [--stacked] --show MS:LEVEL:TEXT[:tap]... --at MS...   run the banner host on "
     "virtual time; print the shown texts (newest first) and the queue at each --at",
     &kitBanners});

}  // namespace
