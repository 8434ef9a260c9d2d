// velquin-dev scheme: prints every field of a seeded colour scheme.

#include <cstdint>
#include <ostream>
#include <string>

#include "orlith_ui/color_scheme.h"
#include "orlith_ui/hct/hct.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "tools/velquin-dev/command.h"

namespace {

// Takes six or eight hex digits after an optional 0x or #. Six digits get full alpha, so #F47735
// becomes 0xFFF47735. On failure out is left as it was.
bool parseArgb(const std::string& text, std::uint32_t& out) {
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits = digits.substr(2);
    } else if (!digits.empty() && digits[0] == '#') {
        digits = digits.substr(1);
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return false;
    }
    // Without this check stoul would take a sign or stop quietly at the first odd character:
    // "12345g" has six characters and would read as 0x12345. With at most eight hex digits left,
    // the value fits 32 bits and stoul cannot throw.
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    out = std::uint32_t(std::stoul(digits, nullptr, 16));
    if (digits.size() == 6) {
        out |= 0xFF000000u;
    }
    return true;
}

}  // namespace

VELQUIN_DEV_COMMAND(scheme,
                    "scheme [--seed 0xAARRGGBB] [--dark|--light] "
                    "[--style vivid|tinted|soft|monochrome] [--pure-black]   "
                    "print every field of the seeded colour scheme") {
    using namespace orlith;
    std::uint32_t seed = 0xFF6750A4;
    Brightness brightness = Brightness::light;
    ColorStyle style = ColorStyle::vivid;
    bool pureBlack = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index on, so the value is not read again as an option; gives null
        // when the option is the last argument.
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (a == "--dark") {
            brightness = Brightness::dark;
        } else if (a == "--light") {
            brightness = Brightness::light;
        } else if (a == "--pure-black") {
            pureBlack = true;
        } else if (a == "--seed") {
            const std::string* v = value();
            if (!v || !parseArgb(*v, seed)) {
                ctx.err << "scheme: --seed needs a colour such as 0xFFF47735 or #F47735\n";
                return 2;
            }
        } else if (a == "--style") {
            const std::string* v = value();
            // A missing value and an unknown name both end as nullopt and share one message.
            const auto parsed = v ? colorStyleFromName(*v) : std::nullopt;
            if (!parsed) {
                ctx.err << "scheme: --style must be vivid, tinted, soft or monochrome\n";
                return 2;
            }
            style = *parsed;
        } else if (a == "--contrast") {
            // Recognised only to explain the refusal; it exits with 2 like an unknown argument.
            ctx.err << "scheme: the kit has no contrast levels; every role carries one fixed "
                       "contrast ratio\n";
            return 2;
        } else {
            ctx.err << "scheme: unknown argument \"" << a << "\"\n";
            return 2;
        }
    }

    // Used for the header line alone; the scheme itself is built from the seed colour.
    const Hct source = Hct::fromInt(seed);
    // The flag goes into toPureBlack instead of guarding the call, and the header mentions pure
    // black whenever the flag was given, with --light too.
    const ColorSchemePtr scheme = ColorSchemeExtension::toPureBlack(
        seededColorScheme(brightness, Color::fromArgb32(seed), style), pureBlack);
    ctx.out << "# seed " << Color::fromArgb32(seed).toString() << " " << source.toString() << "\n"
            << "# style " << toString(style) << " (" << toString(variantOf(style)) << ")"
            << (pureBlack ? ", pure black" : "") << "\n";
    ctx.out << scheme->toString();
    const ColorScheme& s = *scheme;
    namespace ext = ColorSchemeExtension;
    // These colours are computed from the finished scheme, after the pure-black step, and are
    // printed apart from its own fields.
    ctx.out << "# extensions\n"
            << "success: " << ext::success(s).toString() << "\n"
            << "successContainer: " << ext::successContainer(s).toString() << "\n"
            << "onSuccessContainer: " << ext::onSuccessContainer(s).toString() << "\n"
            << "warning: " << ext::warning(s).toString() << "\n"
            << "warningContainer: " << ext::warningContainer(s).toString() << "\n"
            << "onWarningContainer: " << ext::onWarningContainer(s).toString() << "\n"
            << "destructive: " << ext::destructive(s).toString() << "\n"
            << "alertScrim: " << ext::alertScrim(s).toString() << "\n";
    return 0;
}
