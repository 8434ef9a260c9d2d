// velquin-dev state: builds the state container from a settings file and a group list and
// prints the derived values.

#include <fstream>
#include <sstream>

#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "base/virtual_loop.h"
#include "tools/velquin-dev/command.h"

namespace {

using namespace velquin;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened throws, which the
// command reports with exit code 1.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::stringstream s;
    // For an empty file this sets the stream's fail bit, but str() still returns an empty string,
    // and the error then comes from Json::parse.
    s << in.rdbuf();
    return s.str();
}

// A JSON list of groups, or the core's proxy list ({"proxies": {...}, "all": [...]}) from which
// the entries whose type is a group type are taken, in the order of "all".
std::vector<Group> readGroups(const Json& json) {
    std::vector<Group> groups;
    if (json.is_array()) {
        for (const auto& g : json) {
            groups.push_back(Group::fromJson(g));
        }
        return groups;
    }
    const auto& proxies = json.at("proxies");
    const auto& types = groupTypeValueList();
    for (const auto& name : json.at("all")) {
        // at() throws for a name in "all" that has no entry under "proxies", so a broken list
        // stops the command instead of losing a group silently.
        const auto& entry = proxies.at(name.get<std::string>());
        std::string type = entry.value("type", "");
        if (std::find(types.begin(), types.end(), type) != types.end()) {
            Json g = entry;
            if (!g.contains("name")) {
                g["name"] = name;
            }
            // The core lists members by name, while the groups built here carry objects. With
            // "all": ["A", "B"] and only A known, the result is A's entry followed by {"name":
            // "B", "type": "Unknown"}.
            Json members = Json::array();
            for (const auto& m : entry.value("all", Json::array())) {
                // One branch is a reference and the other a temporary, so the conditional yields a
                // new Json value, which the const reference keeps alive for the rest of the loop
                // body.
                const auto& member = proxies.contains(m.get<std::string>())
                                         ? proxies.at(m.get<std::string>())
                                         : Json{{"name", m}, {"type", "Unknown"}};
                Json p = member;
                // The name used in the member list wins over a name inside the entry.
                p["name"] = m;
                members.push_back(p);
            }
            g["all"] = members;
            groups.push_back(Group::fromJson(g));
        }
    }
    return groups;
}

// Two groups A and B give "[A, B]"; an empty list gives "[]".
std::string names(const std::vector<Group>& groups) {
    std::string out;
    for (const auto& g : groups) {
        out += (out.empty() ? "" : ", ") + g.name;
    }
    return "[" + out + "]";
}

}  // namespace

// Works in two stages: arguments first, where a mistake returns 2, then loading, building the
// container and printing, where an exception returns 1. Output goes out as it is computed, so a
// late failure can follow lines already printed.
VELQUIN_DEV_COMMAND(state,
                    "state --config FILE --groups FILE [--run-time MS] [--ssid NAME] "
                    "[--select GROUP=NODE]...   print the derived state") {
    std::optional<std::string> configPath, groupsPath, ssid;
    std::optional<int64_t> runTime;
    StringMap selections;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(args[i] + " needs a value");
            }
            return args[++i];
        };
        // Inside the loop so that a missing value, a bad number for --run-time and an unknown
        // option are all reported as usage errors.
        try {
            if (args[i] == "--config") {
                configPath = next();
            } else if (args[i] == "--groups") {
                groupsPath = next();
            } else if (args[i] == "--run-time") {
                runTime = std::stoll(next());
            } else if (args[i] == "--ssid") {
                ssid = next();
            } else if (args[i] == "--select") {
                std::string pair = next();
                // Splits at the first "=", so a node name may contain one: "G=a=b" selects node
                // "a=b" in group "G".
                auto eq = pair.find('=');
                if (eq == std::string::npos) {
                    throw std::invalid_argument("--select takes GROUP=NODE");
                }
                selections.set(pair.substr(0, eq), pair.substr(eq + 1));
            } else {
                throw std::invalid_argument("unknown option " + args[i]);
            }
        } catch (const std::exception& e) {
            ctx.err << "state: " << e.what() << "\n";
            return 2;
        }
    }
    if (!configPath || !groupsPath) {
        ctx.err << "state: give --config FILE and --groups FILE\n";
        return 2;
    }
    try {
        // Declared ahead of the container, so it is destroyed after it.
        base::VirtualLoop loop;
        Json configJson = Json::parse(readFile(*configPath));
        Config config = Config::realFromJson(&configJson);
        auto groups = readGroups(Json::parse(readFile(*groupsPath)));

        AppState seed = startupAppState(orlith::Brightness::dark, 0);
        seed.groups = groups;
        seed.runTime = runTime;
        // The app state and config overrides are joined into one list because the container takes
        // them when it is made; later changes go through the notifiers.
        auto overrides = buildAppStateOverrides(seed);
        for (auto& o : buildConfigOverrides(config)) {
            overrides.push_back(std::move(o));
        }
        auto container = makeContainer(std::move(overrides));
        auto& c = *container;
        c.notifier(currentSSIDProvider).setState(ssid);
        if (!selections.empty()) {
            // The selections stand for the current profile's remembered choices.
            Profile profile;
            // Falls back to id 1 when the config names no current profile. The same id is set as
            // current below, so the selections belong to the profile that is looked up.
            profile.id = config.currentProfileId.value_or(1);
            profile.selectedMap = selections;
            // Replaces the whole profile list with this single profile, so the config's own
            // profiles do not take part once --select is given.
            c.notifier(profilesProvider).setState({profile});
            c.notifier(currentProfileIdProvider).setState(profile.id);
        }

        auto& out = ctx.out;
        out << "running: " << (c.read(isStartProvider) ? "true" : "false") << "\n";
        out << "suspended: " << (c.read(suspendProvider) ? "true" : "false") << "\n";
        out << "core options: " << toJson(c.read(coreOptionsProvider)).dump() << "\n";
        out << "mode: " << enumName(config.patchClashConfig.mode) << "\n";
        const auto& proxy = c.read(proxyStateProvider);
        out << "system proxy: " << (proxy.systemProxy ? "on" : "off") << ", port " << proxy.port
            << ", started " << (proxy.isStart ? "true" : "false") << "\n";
        for (Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
            // A copy of the current config with only the mode changed. Setting it makes the group
            // providers read below answer for that mode.
            auto next = c.read(patchClashConfigProvider);
            next.mode = mode;
            c.notifier(patchClashConfigProvider).setState(next);
            out << "groups (" << enumName(mode)
                << "): " << names(c.read(currentGroupsStateProvider).value)
                << "; simple: " << names(c.read(simpleGroupsProvider));
            const auto& main = c.read(simpleCurrentGroupProvider);
            out << "; main: " << (main ? main->name : std::string("none")) << "\n";
        }
        // The loop leaves the container in direct mode. The configured mode is put back so that
        // the selections below are not read under the last one tried.
        auto restore = c.read(patchClashConfigProvider);
        restore.mode = config.patchClashConfig.mode;
        c.notifier(patchClashConfigProvider).setState(restore);
        // Goes through the groups as read from the file, not the lists filtered by mode. The name
        // before the arrow is the selection, "none" if there is none; the one after it is the
        // proxy it resolves to.
        for (const auto& g : groups) {
            const auto& real = c.read(realSelectedProxyStateProvider(g.name));
            const auto& selected = c.read(selectedProxyNameProvider(g.name));
            out << "selection " << g.name << ": " << selected.value_or("none") << " -> "
                << real.proxyName;
            if (real.testUrl) {
                out << " (" << *real.testUrl << ")";
            }
            out << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        ctx.err << "state: " << e.what() << "\n";
        return 1;
    }
}
