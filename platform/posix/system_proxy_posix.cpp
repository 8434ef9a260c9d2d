#include "platform/system_proxy.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "base/spawn.h"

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
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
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

std::mutex mutex;
// The desktop's settings before our start, restored by stop.
std::optional<std::vector<std::vector<std::string>>> restore;

bool gnomeStart(int port, const std::vector<std::string>& bypass) {
    const std::string base = "org.gnome.system.proxy";
    if (!restore) {
        std::vector<std::vector<std::string>> undo;
        auto keep = [&](const std::string& schema, const std::string& key) {
            if (auto v = runTool({"gsettings", "get", schema, key}))
                undo.push_back({"gsettings", "set", schema, key, *v});
        };
        keep(base, "mode");
        keep(base, "ignore-hosts");
        for (const char* s : {"http", "https", "socks"}) {
            keep(base + "." + s, "host");
            keep(base + "." + s, "port");
        }
        restore = std::move(undo);
    }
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
    if (!restore) {
        std::vector<std::vector<std::string>> undo;
        for (const char* key :
             {"ProxyType", "httpProxy", "httpsProxy", "socksProxy", "NoProxyFor"}) {
            auto v = runTool({"kreadconfig5", "--file", "kioslaverc", "--group", "Proxy Settings",
                              "--key", key});
            auto args = write;
            args.push_back(key);
            args.push_back(v.value_or(""));
            undo.push_back(args);
        }
        restore = std::move(undo);
    }
    std::string noProxy;
    for (const auto& b : bypass)
        noProxy += (noProxy.empty() ? "" : ",") + b;
    const std::string address = "http://127.0.0.1 " + std::to_string(port);
    return set("httpProxy", address) && set("httpsProxy", address) &&
           set("socksProxy", "socks://127.0.0.1 " + std::to_string(port)) &&
           set("NoProxyFor", noProxy) && set("ProxyType", "1");
}

bool gnomeClearStale() {
    const std::string base = "org.gnome.system.proxy";
    auto mode = runTool({"gsettings", "get", base, "mode"});
    auto host = runTool({"gsettings", "get", base + ".http", "host"});
    if (!mode || !host)
        return false;
    if (*mode != "'manual'" || *host != "'127.0.0.1'")
        return true;
    return runTool({"gsettings", "set", base, "mode", "none"}).has_value();
}

bool kdeClearStale() {
    auto read = [](const char* key) {
        return runTool(
            {"kreadconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key", key});
    };
    auto type = read("ProxyType");
    auto http = read("httpProxy");
    if (!type || !http)
        return false;
    const std::string ours = "http://127.0.0.1 ";
    if (*type != "1" || http->rfind(ours, 0) != 0)
        return true;
    return runTool({"kwriteconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key",
                    "ProxyType", "0"})
        .has_value();
}

}  // namespace

bool clearStaleSystemProxy() {
    std::lock_guard lock(mutex);
    if (isGnomeLike())
        return gnomeClearStale();
    if (isKde())
        return kdeClearStale();
    return true;  // no desktop proxy setting: nothing can be stale
}

bool systemProxySupported() {
    return isGnomeLike() || isKde();
}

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
    bool ok = true;
    for (const auto& args : *restore)
        ok = runTool(args).has_value() && ok;
    if (ok)
        restore.reset();
    return ok;
}

}  // namespace platform
