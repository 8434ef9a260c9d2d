/*
 * Derives a TraySpec from a TrayState and passes it to Tray. An update goes through specFor, which
 * chooses the icon and tool tip and lets buildMenu bind the entries to commands. Those entries
 * keep a plain pointer to the container, so it must live for as long as the menu can be used.
 * Shutdown is final: once its flag is set, a later update returns before it reaches Tray.
 */
#include "app/common/shell/app_tray.h"

#include "app/common/shell/shortcut_labels.h"
#include "app/common/shell/window.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/system.h"

namespace velquin {
namespace {

// Not owned; null selects the real instance in appTray.
AppTray* testTray = nullptr;

std::optional<QString> shortcut(const TrayState& state, HotAction action) {
    auto it = state.hotKeys.find(action);
    // A hot key may be recorded without a key; it is treated like a missing one, and the menu
    // entry then carries no shortcut.
    if (it == state.hotKeys.end() || !it->second.key) {
        return std::nullopt;
    }
    return ShortcutLabels::text(it->second.modifiers, static_cast<uint32_t>(*it->second.key));
}

// Runs `fn` on the container's commands when there is a container.
template <class F>
std::function<void()> command(reactive::Container* container, F fn) {
    return [container, fn] {
        if (container != nullptr) {
            fn(*container);
        }
    };
}

std::vector<TrayMenuItem> buildMenu(const TrayState& state, reactive::Container* c) {
    const AppLocalizations& l10n = currentAppLocalizations();
    std::vector<TrayMenuItem> menu;
    menu.push_back(TrayMenuAction{l10n.show(), shortcut(state, HotAction::view), true, [] {
                                      // Looked up when the entry is chosen, since the window may
                                      // have come or gone after the menu was built. This entry
                                      // needs no container.
                                      if (Window* w = window()) {
                                          w->show().detach();
                                      }
                                  }});
    // The label names what a click will do, so it reads stop while started. The tick is fixed at
    // false because the label already shows the state.
    menu.push_back(TrayMenuCheckbox{
        state.isStart ? l10n.stop() : l10n.start(), false, shortcut(state, HotAction::start), true,
        command(c,
                [](reactive::Container& c) { c.notifier(commonActionProvider).toggleRunning(); })});
    menu.emplace_back(std::in_place_type<TrayMenuSeparator>);
    // Walked in the order rule, global, direct; direct is never offered.
    for (Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
        if (mode == Mode::direct) {
            continue;
        }
        // Only rule and global get this far, so one bool is enough to pick both the label and the
        // hot key.
        bool rule = mode == Mode::rule;
        menu.push_back(
            TrayMenuCheckbox{rule ? l10n.rule() : l10n.global(), state.mode == mode,
                             shortcut(state, rule ? HotAction::ruleMode : HotAction::globalMode),
                             true, command(c, [mode](reactive::Container& c) {
                                 c.notifier(setupActionProvider).changeMode(mode).detach();
                             })});
    }
    menu.emplace_back(std::in_place_type<TrayMenuSeparator>);
    // These two entries and their separator appear only after a start. The test is on isStart
    // alone, so they remain while the state is suspended.
    if (state.isStart) {
        menu.push_back(TrayMenuCheckbox{
            l10n.tun(), state.tunEnable, shortcut(state, HotAction::tun), true,
            command(c,
                    [](reactive::Container& c) { c.notifier(systemActionProvider).updateTun(); })});
        menu.push_back(TrayMenuCheckbox{l10n.systemProxy(), state.systemProxy,
                                        shortcut(state, HotAction::proxy), true,
                                        command(c, [](reactive::Container& c) {
                                            c.notifier(systemActionProvider).updateSystemProxy();
                                        })});
        menu.emplace_back(std::in_place_type<TrayMenuSeparator>);
    }
    menu.push_back(TrayMenuCheckbox{l10n.autoLaunch(), state.autoLaunch, std::nullopt, true,
                                    command(c, [](reactive::Container& c) {
                                        c.notifier(systemActionProvider).updateAutoLaunch();
                                    })});
    menu.emplace_back(std::in_place_type<TrayMenuSeparator>);
    menu.push_back(TrayMenuAction{l10n.exit(), shortcut(state, HotAction::exit), true,
                                  command(c, [](reactive::Container& c) {
                                      c.notifier(systemActionProvider).handleExit().detach();
                                  })});
    return menu;
}

}  // namespace

AppTray& AppTray::instance() {
    static AppTray tray(Tray::instance());
    return tray;
}

AppTray* appTray() {
    // The real instance is created only if no test tray is installed, so a test that installs one
    // first does not touch Tray::instance() through this call.
    return testTray != nullptr ? testTray : &AppTray::instance();
}

AppTray* setAppTrayForTesting(AppTray* tray) {
    // Hands back the previous pointer so that a test can restore it afterwards.
    return std::exchange(testTray, tray);
}

AppTray::AppTray(Tray& tray) : tray_(tray) {}

std::string AppTray::getTrayIcon(bool running, bool, bool safeMode, bool tunEnable) {
    // The first match wins: safe mode, then not running, then TUN. Running with TUN gives
    // status_3.ico; TUN enabled but not running gives status_1.ico; safe mode gives status_4.ico
    // whatever the rest says.
    int number = safeMode ? 4 : !running ? 1 : tunEnable ? 3 : 2;
    return std::string("assets/images/tray/windows") + "/status_" + std::to_string(number) + "." +
           "ico";
}

TraySpec AppTray::specFor(const TrayState& state, reactive::Container* container) {
    // Suspended counts as not running for the icon only. With isStart and suspended both set, the
    // icon is number 1 unless safe mode is on, while the menu still offers stop.
    bool running = state.isStart && !state.suspended;
    TraySpec spec;
    spec.icon = {getTrayIcon(running, state.monochromeTrayIcon, state.safeMode, state.tunEnable),
                 false, 16, TrayIconPosition::leading};
    spec.toolTip = state.safeMode
                       ? currentAppLocalizations().safeModeAppTitle(QString::fromUtf8(kAppTitle))
                       : QString::fromUtf8(kAppTitle);
    spec.menu = buildMenu(state, container);
    return spec;
}

base::Task<void> AppTray::update(reactive::Container& container, std::optional<Traffic> traffic,
                                 TrayState state) {
    if (shutdown_) {
        co_return;
    }
    TraySpec spec = specFor(state, &container);
    co_await tray_.show(std::move(spec));
    updateTitle(state.showTrayTitle, traffic);
}

void AppTray::updateTitle(bool, const std::optional<Traffic>&) {}

base::Task<void> AppTray::shutdown() {
    // Set before the await, so an update that arrives while the icon is being hidden already finds
    // it and returns.
    shutdown_ = true;
    co_await tray_.hide();
}

}  // namespace velquin
