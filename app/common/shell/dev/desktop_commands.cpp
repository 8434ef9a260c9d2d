// velquin-dev desktop commands: the tray a state shows, hot-key labels, how a deep link is
// sorted, and the start-at-login entry in the registry hive.

#include <QUrl>

#include <charconv>
#include <ostream>

#include "app/common/shell/app_tray.h"
#include "app/common/shell/auto_launch.h"
#include "app/common/shell/link_manager.h"
#include "app/common/shell/shortcut_labels.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/virtual_loop.h"
#include "platform/deep_links.h"
#include "platform/executable_path.h"
#include "tools/velquin-dev/command.h"

namespace {

using namespace velquin;

// Ignores case and accepts aliases, so "Win" and "meta" give the same modifier. The name is taken
// by value because it is lowered in place.
std::optional<KeyboardModifier> modifierNamed(std::string name) {
    for (auto& c : name) {
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "ctrl" || name == "control")
        return KeyboardModifier::control;
    if (name == "alt")
        return KeyboardModifier::alt;
    if (name == "shift")
        return KeyboardModifier::shift;
    if (name == "win" || name == "meta")
        return KeyboardModifier::meta;
    if (name == "fn")
        return KeyboardModifier::fn;
    if (name == "caps" || name == "capslock")
        return KeyboardModifier::capsLock;
    return std::nullopt;
}

// A USB HID usage code: a number (0x70016 or decimal), a letter, a digit or F1 to F24.
std::optional<uint32_t> keyNamed(const std::string& text) {
    // A single letter or digit is taken as the key itself and not as a number: "5" gives 0x70022,
    // the 5 key, not usage code 5.
    if (text.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        // Letters are consecutive from 0x04 on the keyboard page, so A is 0x70004 and S, 18 places
        // on, is 0x70016.
        if (c >= 'A' && c <= 'Z')
            return 0x70000u | (0x04u + static_cast<uint32_t>(c - 'A'));
        if (c >= '1' && c <= '9')
            return 0x70000u | (0x1Eu + static_cast<uint32_t>(c - '1'));
        // In the HID table 0 follows 9 instead of preceding 1, so the formula above does not cover
        // it.
        if (c == '0')
            return 0x70027u;
    }
    // Empty text is allowed here: index 0 of an empty std::string reads the terminating null, and
    // the number parse below then rejects it.
    if ((text[0] == 'F' || text[0] == 'f') && text.size() <= 3) {
        int n = 0;
        auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
        // The parse must consume the whole text, so "F1x" is not mistaken for F1.
        if (ec == std::errc() && end == text.data() + text.size() && n >= 1 && n <= 24) {
            // The function keys sit in two separate blocks, hence two bases: F12 is 0x39 + 12 =
            // 0x45, while F13 is 0x5B + 13 = 0x68.
            return 0x70000u | static_cast<uint32_t>(n <= 12 ? 0x39 + n : 0x5B + n);
        }
    }
    // from_chars does not accept a 0x prefix, so it is skipped by hand and the base is chosen from
    // it.
    bool hex = text.starts_with("0x") || text.starts_with("0X");
    uint32_t code = 0;
    const char* first = text.data() + (hex ? 2 : 0);
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), code, hex ? 16 : 10);
    // Rejects trailing characters, values beyond 32 bits, and a bare "0x" with no digits after it.
    if (ec == std::errc() && end == text.data() + text.size() && first != end) {
        return code;
    }
    return std::nullopt;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // The comparison includes size() so that a trailing separator yields a last empty piece:
    // "ctrl+" gives "ctrl" and "". Empty text gives one empty piece, so the result always has at
    // least one element.
    while (start <= text.size()) {
        size_t at = text.find(sep, start);
        if (at == std::string::npos)
            at = text.size();
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return out;
}

// "MODS+KEY": modifiers and a key joined with "+".
bool parseBinding(const std::string& text, OrderedSet<KeyboardModifier>& mods, uint32_t& key) {
    // "ctrl+alt+S" splits into three parts: the last must be a key, here 0x70016, and the ones
    // before it modifiers. A trailing "+" leaves an empty key and is refused.
    auto parts = split(text, '+');
    if (parts.empty() || parts.back().empty())
        return false;
    auto k = keyNamed(parts.back());
    if (!k)
        return false;
    // Stored before the modifiers are checked, so after a false return both outputs may be partly
    // filled and must not be used.
    key = *k;
    // Stops before the last part, which is the key; a key alone simply leaves the modifiers empty.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto m = modifierNamed(parts[i]);
        if (!m)
            return false;
        mods.insert(*m);
    }
    return true;
}

// Must run before a menu is built, because the labels come from the current localizations. Fixing
// the language keeps the printed text the same whatever the system locale is.
void loadEnglish() {
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
}

}  // namespace

// Builds a state from the options and prints what AppTray would show for it, without a container,
// so no command can run. A bad option or value ends with exit code 2 before anything is printed to
// the normal output.
VELQUIN_DEV_COMMAND(tray,
                    "tray [--running] [--tun] [--suspended] [--safe-mode] [--mode M] "
                    "[--hotkey ACTION=MODS+KEY]...   print the tray's icon, tool tip and menu") {
    TrayState state;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--running") {
            state.isStart = true;
        } else if (a == "--tun") {
            state.tunEnable = true;
        } else if (a == "--suspended") {
            state.suspended = true;
        } else if (a == "--safe-mode") {
            state.safeMode = true;
        } else if (a == "--mode" && i + 1 < args.size()) {
            // The increment consumes the value. An option given last, without its value, fails the
            // bounds test above and is reported as unknown.
            auto mode = enumFromNameOpt<Mode>(args[++i]);
            if (!mode) {
                ctx.err << "tray: unknown mode " << args[i] << " (rule, global, direct)\n";
                return 2;
            }
            state.mode = *mode;
        } else if (a == "--hotkey" && i + 1 < args.size()) {
            const std::string& spec = args[++i];
            // In "view=ctrl+alt+S" the part before the first "=" names the action and the rest is
            // the binding.
            auto eq = spec.find('=');
            auto action = eq == std::string::npos ? std::nullopt
                                                  : enumFromNameOpt<HotAction>(spec.substr(0, eq));
            HotKeyAction binding;
            uint32_t key = 0;
            // Without an "=" the action is empty, and the short circuit stops before substr is
            // reached with a meaningless position.
            if (!action || !parseBinding(spec.substr(eq + 1), binding.modifiers, key)) {
                ctx.err << "tray: bad hot key " << spec << " (e.g. view=ctrl+alt+S)\n";
                return 2;
            }
            binding.action = *action;
            binding.key = key;
            // When an action is given twice, the later binding replaces the earlier one.
            state.hotKeys[*action] = binding;
        } else {
            ctx.err << "tray: unknown option " << a << "\n";
            return 2;
        }
    }
    loadEnglish();
    TraySpec spec = AppTray::specFor(state, nullptr);
    EncodedTray encoded = TrayCodec::encode(spec);
    ctx.out << "icon: " << spec.icon.asset << "\n";
    ctx.out << "tooltip: " << spec.toolTip.toStdString() << "\n";
    ctx.out << "menu:\n";
    for (const auto& item : encoded.menu) {
        ctx.out << "  " << base::dumpCompact(item) << "\n";
    }
    return 0;
}

VELQUIN_DEV_COMMAND_NAMED(
    hotkey_label, "hotkey-label",
    "hotkey-label MODS CODE   the label of a binding (MODS: ctrl+alt, or -)") {
    if (args.size() != 2) {
        ctx.err << "usage: velquin-dev hotkey-label MODS CODE\n";
        return 2;
    }
    OrderedSet<KeyboardModifier> mods;
    // "-" stands for no modifiers. An empty argument would not do: split turns it into one empty
    // part, which modifierNamed refuses.
    if (args[0] != "-") {
        for (const auto& part : split(args[0], '+')) {
            auto m = modifierNamed(part);
            if (!m) {
                ctx.err << "hotkey-label: unknown modifier " << part << "\n";
                return 2;
            }
            mods.insert(*m);
        }
    }
    auto code = keyNamed(args[1]);
    if (!code) {
        ctx.err << "hotkey-label: not a key code: " << args[1] << "\n";
        return 2;
    }
    ctx.out << ShortcutLabels::text(mods, *code).toStdString() << "\n";
    return 0;
}

// Sends the URL through DeepLinks and LinkManager on a virtual loop and prints which of the three
// callbacks were called.
VELQUIN_DEV_COMMAND(link, "link URL   how an incoming deep link is sorted") {
    if (args.size() != 1) {
        ctx.err << "usage: velquin-dev link URL\n";
        return 2;
    }
    base::VirtualLoop loop;
    platform::DeepLinks links;
    LinkManager manager([&links](std::function<void(const std::string&)> onLink) {
        return links.listen(std::move(onLink));
    });
    std::vector<std::string> lines;
    // The callbacks only record what happened. The link line is put at the front, so it is printed
    // first even if another callback ran earlier.
    loop.run(manager.initAppLinksListen(
        [&](QString url) { lines.push_back("install " + url.toStdString()); },
        [&] { lines.push_back("activate"); },
        [&](QUrl link) { lines.insert(lines.begin(), "link " + link.toString().toStdString()); }));
    // Delivered only after the listener has been set up; running the loop until idle then
    // completes pending work before the lines are examined.
    links.deliver(args[0]);
    loop.runUntilIdle();
    if (lines.empty()) {
        lines.push_back("ignored");
    }
    for (const auto& l : lines) {
        ctx.out << l << "\n";
    }
    return 0;
}

// Drives AutoLaunch against a file-backed registry, so on and off follow the same rules as
// updateStatus in the app: an entry that is already right is not rewritten. With status nothing is
// changed. Bad usage returns 2, and an exception while working on the hive returns 1.
VELQUIN_DEV_COMMAND(autolaunch,
                    "[--home H] autolaunch on|off|status   the start-at-login entry in the hive") {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off" && args[0] != "status")) {
        ctx.err << "usage: velquin-dev [--home H] autolaunch on|off|status\n";
        return 2;
    }
    auto file = ctx.home ? *ctx.home / "hkcu-registry.json" : platform::defaultRegistryHivePath();
    // Shared with the LaunchAtStartup below, so the values read back further down come from the
    // same object the change was written to.
    auto hive = std::make_shared<platform::FileRegistry>(file);
    base::VirtualLoop loop;
    AutoLaunch launch(
        LaunchAtStartup(hive, AutoLaunch::kAppName, platform::executablePath().string()));
    try {
        if (args[0] == "on") {
            loop.run(launch.updateStatus(true));
        } else if (args[0] == "off") {
            loop.run(launch.updateStatus(false));
        }
        // updateStatus detaches the actual change, so the loop has to be drained before the values
        // are read; otherwise the output could still show the old entry.
        loop.runUntilIdle();
        auto run = hive->getValue(LaunchAtStartup::kRunKey, AutoLaunch::kAppName);
        auto approved = hive->getValue(LaunchAtStartup::kApprovedKey, AutoLaunch::kAppName);
        ctx.out << "hive: " << file.string() << "\n";
        ctx.out << "Run: " << (run ? run->text : "(none)") << "\n";
        ctx.out << "StartupApproved: ";
        if (approved) {
            static const char* hex = "0123456789abcdef";
            for (uint8_t b : approved->bytes) {
                // High half first, two digits for each byte: 2 prints as 02, so the approval
                // written by enable shows as 02 followed by 22 zeros.
                ctx.out << hex[b >> 4] << hex[b & 15];
            }
        } else {
            ctx.out << "(none)";
        }
        // Can be "no" although a Run value was printed, when that value names another path or the
        // approval marks it as disabled.
        ctx.out << "\nenabled: " << (loop.run(launch.isEnable()) ? "yes" : "no") << "\n";
    } catch (const std::exception& e) {
        ctx.err << "autolaunch: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
