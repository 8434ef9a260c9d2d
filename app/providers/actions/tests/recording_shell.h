#pragma once
// The tests' command shell: records what the commands and screens ask of the window, the tray,
// the clipboard, the settings file and the process, and answers messages from a list.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/providers/actions/command_shell.h"

namespace velquin::testing {

class RecordingShell final : public CommandShell {
public:
    std::vector<std::pair<BannerLevel, QString>> banners;
    std::vector<QString> alerts;  // "title: text"
    std::vector<int> exits;
    std::vector<Config> saved;
    int saves = 0;
    int hides = 0;
    int trayShutdowns = 0;
    int proxyReleases = 0;
    bool window = true;
    bool trayIcon = true;
    std::vector<QString> clipboard;
    std::vector<QString> titles;               // of messages and alerts, in order
    std::vector<std::optional<bool>> answers;  // given to the messages in order
    bool elevate = false;
    std::vector<QString> elevated;
    std::vector<TrayState> trayStates;
    // Runs for each tray update after it is recorded; none: nothing more.
    std::function<base::Task<void>(reactive::Container&, std::optional<Traffic>, TrayState)>
        onUpdateTray;

    base::Task<std::optional<bool>> showMessage(QString, QString title, std::optional<QString>,
                                                std::optional<QString>) override {
        titles.push_back(title);
        std::optional<bool> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
        }
        co_return answer;
    }
    base::Task<void> showAlert(QString text, QString title) override {
        titles.push_back(title + ": " + text);
        alerts.push_back(title + ": " + text);
        co_return;
    }
    bool runElevated(const QString& file, const QString&) override {
        elevated.push_back(file);
        return elevate;
    }

    void showBanner(const QString& text, BannerLevel level, std::function<void()>) override {
        banners.emplace_back(level, text);
    }
    bool hasWindow() const override { return window; }
    base::Task<void> hideWindow() override {
        ++hides;
        co_return;
    }
    bool hasTray() const override { return true; }
    bool trayIconShown() const override { return trayIcon; }
    base::Task<void> updateTray(reactive::Container& container, std::optional<Traffic> traffic,
                                TrayState state) override {
        trayStates.push_back(state);
        if (onUpdateTray) {
            auto update = onUpdateTray;
            co_await update(container, std::move(traffic), std::move(state));
        }
    }
    base::Task<void> shutdownTray() override {
        ++trayShutdowns;
        co_return;
    }
    base::Task<void> setClipboardText(QString text) override {
        clipboard.push_back(text);
        co_return;
    }
    base::Task<bool> saveConfig(Config config) override {
        ++saves;
        saved.push_back(std::move(config));
        co_return true;
    }
    base::Task<void> releaseSystemProxy() override {
        ++proxyReleases;
        co_return;
    }
    void exitProcess(int code) override { exits.push_back(code); }
};

}  // namespace velquin::testing
