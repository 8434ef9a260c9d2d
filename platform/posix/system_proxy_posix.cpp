#include "platform/system_proxy.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/spawn.h"
#include "platform/system_proxy_record.h"

namespace platform {

namespace {

// Runs a tool without a shell (arguments can come from user settings) and yields its
// standard output, none when it could not run or failed.
std::optional<std::string> runTool(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        // 127 is non-zero, so the parent sees a tool that could not run; _exit keeps the child
        // from running the parent's exit handlers.
        if (!base::tieToParent(parent))
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // Reads to the end before waitpid, since a tool with more output than the pipe holds would
    // block and never exit. The end comes only because the parent has closed its own write end.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // gsettings prints 'none' and a newline; the bare value is what gets compared and replayed.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string desktop() {
    const char* d = std::getenv("XDG_CURRENT_DESKTOP");
    return d ? d : "";
}

bool isGnomeLike() {
    std::string d = desktop();
    for (const char* name : {"GNOME", "Unity", "Cinnamon", "MATE", "Budgie", "Pantheon"})
        if (d.find(name) != std::string::npos)
            return true;
    return false;
}

bool isKde() {
    return desktop().find("KDE") != std::string::npos;
}

using Commands = std::vector<std::vector<std::string>>;

// Guards restore and record. The helpers below expect it held and must not call the public
// functions that lock it, as it is not recursive.
std::mutex mutex;
// The desktop's settings before our start, restored by stop.
std::optional<Commands> restore;
SystemProxyRecord record;

// Reads {"restore": [["gsettings", "set", ...]]} back into commands. One malformed or empty
// command rejects the whole record, so no partial undo is run; an empty list is valid and undoes
// nothing.
std::optional<Commands> commandsOf(const std::optional<base::Json>& json) {
    const base::Json* list = json ? base::findMember(*json, "restore") : nullptr;
    if (list == nullptr || !list->is_array()) {
        return std::nullopt;
    }
    Commands commands;
    for (const base::Json& command : *list) {
        if (!command.is_array() || command.empty()) {
            return std::nullopt;
        }
        std::vector<std::string> args;
        for (const base::Json& arg : command) {
            if (!arg.is_string()) {
                return std::nullopt;
            }
            args.push_back(arg.get<std::string>());
        }
        commands.push_back(std::move(args));
    }
    return commands;
}

// What a start found, from a run that ended without stopping, or else read now and kept on disk
// before the change, so that a crash cannot lose it. False when it cannot be kept.
bool keepRestore(const std::function<Commands()>& read) {
    if (restore) {
        return true;
    }
    // An older record wins over a fresh read: the desktop may still hold the values that run set,
    // and saving those would lose the user's own.
    if (auto kept = commandsOf(record.load())) {
        restore = std::move(*kept);
        return true;
    }
    Commands undo = read();
    if (!record.save(base::Json::object({{"restore", undo}}))) {
        return false;
    }
    restore = std::move(undo);
    return true;
}

bool gnomeStart(int port, const std::vector<std::string>& bypass) {
    const std::string base = "org.gnome.system.proxy";
    bool kept = keepRestore([&] {
        Commands undo;
        auto keep = [&](const std::string& schema, const std::string& key) {
            // The value goes back as printed, quotes included, since gsettings set parses the same
            // text form. A key that cannot be read is left out of the undo.
            if (auto v = runTool({"gsettings", "get", schema, key}))
                undo.push_back({"gsettings", "set", schema, key, *v});
        };
        keep(base, "mode");
        keep(base, "ignore-hosts");
        for (const char* s : {"http", "https", "socks"}) {
            keep(base + "." + s, "host");
            keep(base + "." + s, "port");
        }
        return undo;
    });
    if (!kept)
        return false;
    std::string hosts = "[";
    for (size_t i = 0; i < bypass.size(); ++i) {
        std::string quoted;
        for (char c : bypass[i]) {
            if (c == '\'' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        hosts += (i ? ", '" : "'") + quoted + "'";
    }
    hosts += "]";
    bool ok = runTool({"gsettings", "set", base, "ignore-hosts", hosts}).has_value();
    for (const char* s : {"http", "https", "socks"}) {
        ok = ok && runTool({"gsettings", "set", base + "." + s, "host", "127.0.0.1"});
        ok = ok && runTool({"gsettings", "set", base + "." + s, "port", std::to_string(port)});
    }
    // Mode comes last, so that switching to manual finds the addresses already written.
    return ok && runTool({"gsettings", "set", base, "mode", "manual"});
}

bool kdeStart(int port, const std::vector<std::string>& bypass) {
    const std::vector<std::string> write = {"kwriteconfig5", "--file",         "kioslaverc",
                                            "--group",       "Proxy Settings", "--key"};
    auto set = [&](const std::string& key, const std::string& value) {
        auto args = write;
        args.push_back(key);
        args.push_back(value);
        return runTool(args).has_value();
    };
    bool kept = keepRestore([&] {
        Commands undo;
        for (const char* key :
             {"ProxyType", "httpProxy", "httpsProxy", "socksProxy", "NoProxyFor"}) {
            auto v = runTool({"kreadconfig5", "--file", "kioslaverc", "--group", "Proxy Settings",
                              "--key", key});
            auto args = write;
            args.push_back(key);
            args.push_back(v.value_or(""));
            undo.push_back(args);
        }
        return undo;
    });
    if (!kept)
        return false;
    std::string noProxy;
    for (const auto& b : bypass)
        noProxy += (noProxy.empty() ? "" : ",") + b;
    const std::string address = "http://127.0.0.1 " + std::to_string(port);
    return set("httpProxy", address) && set("httpsProxy", address) &&
           set("socksProxy", "socks://127.0.0.1 " + std::to_string(port)) &&
           set("NoProxyFor", noProxy) && set("ProxyType", "1");
}

// Whether the desktop's proxy points at 127.0.0.1; none when it cannot be read.
std::optional<bool> gnomeIsOurs() {
    const std::string base = "org.gnome.system.proxy";
    auto mode = runTool({"gsettings", "get", base, "mode"});
    auto host = runTool({"gsettings", "get", base + ".http", "host"});
    if (!mode || !host)
        return std::nullopt;
    return *mode == "'manual'" && *host == "'127.0.0.1'";
}

std::optional<bool> kdeIsOurs() {
    auto read = [](const char* key) {
        return runTool(
            {"kreadconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key", key});
    };
    auto type = read("ProxyType");
    auto http = read("httpProxy");
    if (!type || !http)
        return std::nullopt;
    return *type == "1" && http->rfind("http://127.0.0.1 ", 0) == 0;
}

std::optional<bool> isOurs() {
    if (isGnomeLike())
        return gnomeIsOurs();
    if (isKde())
        return kdeIsOurs();
    return false;  // no desktop proxy setting: nothing can be ours
}

// Called only when isOurs gave true, so a desktop that is not GNOME-like must be KDE here.
bool switchOff() {
    if (isGnomeLike())
        return runTool({"gsettings", "set", "org.gnome.system.proxy", "mode", "none"}).has_value();
    return runTool({"kwriteconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key",
                    "ProxyType", "0"})
        .has_value();
}

bool runAll(const Commands& commands) {
    bool ok = true;
    // runTool stands before && ok, so one failure does not skip the remaining commands.
    for (const auto& args : commands)
        ok = runTool(args).has_value() && ok;
    return ok;
}

// Puts back what a run that ended without stopping recorded, when the proxy is still ours.
// The record goes once nothing is left to restore.
bool restoreRecorded(const Commands& kept) {
    auto ours = isOurs();
    if (!ours)
        return false;
    // When the proxy now points elsewhere, the commands are skipped to keep that newer choice, and
    // just the record goes.
    if (*ours && !runAll(kept))
        return false;
    record.remove();
    return true;
}

}  // namespace

void setSystemProxyRecordFile(std::filesystem::path file) {
    std::lock_guard lock(mutex);
    record = SystemProxyRecord(std::move(file));
}

bool clearStaleSystemProxy() {
    std::lock_guard lock(mutex);
    // With an undo in memory the record belongs to this run, so it is not replayed here; a proxy
    // that is ours is just switched off.
    if (!restore) {
        if (auto kept = commandsOf(record.load()))
            return restoreRecorded(*kept);
    }
    auto ours = isOurs();
    if (!ours)
        return false;
    return !*ours || switchOff();
}

bool restoreRecordedSystemProxy() {
    std::lock_guard lock(mutex);
    // An undo in memory means a start in this run, whose record stopSystemProxy still needs.
    if (restore || !record.enabled())
        return true;
    auto kept = commandsOf(record.load());
    if (!kept) {
        record.remove();
        return true;
    }
    return restoreRecorded(*kept);
}

bool systemProxySupported() {
    return isGnomeLike() || isKde();
}

// A second start keeps the first undo, so a stop still returns to the settings from before both.
// After a failed start some settings may already be changed, and a stop puts them back.
bool startSystemProxy(int port, const std::vector<std::string>& bypass) {
    std::lock_guard lock(mutex);
    if (isGnomeLike())
        return gnomeStart(port, bypass);
    if (isKde())
        return kdeStart(port, bypass);
    return false;  // no desktop proxy setting to change: unsupported
}

bool stopSystemProxy() {
    std::lock_guard lock(mutex);
    if (!restore)
        return true;
    // On failure the undo and the record both stay, so the stop can be tried again.
    if (!runAll(*restore))
        return false;
    restore.reset();
    record.remove();
    return true;
}

}  // namespace platform
