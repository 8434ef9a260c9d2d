#include "helper/src/service/windows.h"

#include <cstdio>
#include <mutex>

namespace velquin::helper {

namespace {

constexpr std::int64_t kWaitLimitSeconds = 10;
constexpr int kWaitPollMs = 100;

std::mutex ownerLock;
std::optional<std::string> storedOwnerSid;

// Only the "install" branch names its own error; everything else that does not fit is an
// unknown command.
bool parseOwnerPid(const os::Argument& arg, std::uint32_t& pid) {
    if (!arg.valid) {
        return false;
    }
    std::string_view text = arg.text;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xffffffffull) {
            return false;
        }
    }
    if (value == 0) {
        return false;
    }
    pid = static_cast<std::uint32_t>(value);
    return true;
}

bool elapsedAtLeast(Clock& clock, std::int64_t startMs, std::int64_t seconds) {
    return (clock.nowMs() - startMs) / 1000 >= seconds;
}

}  // namespace

Mode parseCommandLine(const std::vector<os::Argument>& args) {
    if (args.empty()) {
        throw Failure("the helper service was registered without an owner; reinstall it");
    }
    const std::string& first = args[0].text;
    if (args[0].valid && first == "install") {
        if (args.size() == 3 && args[1].valid && args[1].text == "--owner-pid") {
            std::uint32_t pid = 0;
            if (!parseOwnerPid(args[2], pid)) {
                throw Failure("--owner-pid is not a process ID");
            }
            return InstallMode{pid};
        }
        throw Failure("install takes exactly --owner-pid <pid>");
    }
    if (args.size() == 1 && args[0].valid && first == "uninstall") {
        return UninstallMode{};
    }
    if (args.size() == 2 && args[0].valid && first == "--owner-sid") {
        if (!args[1].valid || !isSidString(args[1].text)) {
            throw Failure("--owner-sid is not a SID");
        }
        return ServiceMode{args[1].text};
    }
    throw Failure("unknown helper command: " + first);
}

std::string quoteCommandElement(std::string_view element) {
    if (!element.empty() && element.find_first_of("\" \t\n\v") == std::string_view::npos) {
        return std::string(element);
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : element) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

std::string serviceCommand(const std::filesystem::path& exe, const std::string& ownerSid) {
    return quoteCommandElement(os::pathTextLossy(exe)) + " " + quoteCommandElement("--owner-sid") +
           " " + quoteCommandElement(ownerSid);
}

std::string stateName(os::ServiceState state) {
    switch (state) {
        case os::ServiceState::Stopped:
            return "Stopped";
        case os::ServiceState::StartPending:
            return "StartPending";
        case os::ServiceState::StopPending:
            return "StopPending";
        case os::ServiceState::Running:
            return "Running";
        case os::ServiceState::ContinuePending:
            return "ContinuePending";
        case os::ServiceState::PausePending:
            return "PausePending";
        case os::ServiceState::Paused:
            return "Paused";
    }
    return "Unknown(" + std::to_string(static_cast<std::uint32_t>(state)) + ")";
}

void removeExistingService(os::ServiceManager& manager, const std::filesystem::path& currentExe,
                           const std::optional<std::string>& ownerSid, Clock& clock) {
    std::unique_ptr<os::ServiceHandle> service;
    try {
        service = manager.open(os::kAccessDelete | os::kAccessStop | os::kAccessQueryStatus |
                               os::kAccessQueryConfig);
    } catch (const Failure& f) {
        if (f.osError() == os::kErrorServiceDoesNotExist) {
            return;
        }
        throw Failure::context("open existing helper service", f);
    }

    std::string command =
        withContext("read existing helper installation", [&] { return service->binaryPath(); });
    std::vector<std::string> elements = withContext("parse registered helper command",
                                                    [&] { return os::splitCommandLine(command); });
    if (elements.empty()) {
        throw Failure("existing helper service has no executable");
    }
    std::filesystem::path registered(elements[0]);
    if (!registered.is_absolute()) {
        throw Failure("existing helper service executable is not an absolute path");
    }
    auto existing = withContext("resolve existing helper installation",
                                [&] { return os::resolveFinalPath(registered); });
    auto current = withContext("resolve current helper installation",
                               [&] { return os::resolveFinalPath(currentExe); });
    auto existingText = os::pathText(existing);
    auto currentText = os::pathText(current);
    if (!existingText || !currentText || !equalsIgnoringAsciiCase(*existingText, *currentText)) {
        throw Failure(
            "VelquinHelperService belongs to another installation; refusing to stop or remove it");
    }

    std::vector<os::Argument> rest;
    for (std::size_t i = 1; i < elements.size(); ++i) {
        rest.push_back({elements[i], true});
    }
    Mode mode = parseCommandLine(rest);
    auto* registeredMode = std::get_if<ServiceMode>(&mode);
    if (!registeredMode) {
        throw Failure("existing helper service has an invalid startup command");
    }
    if (ownerSid && !equalsIgnoringAsciiCase(registeredMode->ownerSid, *ownerSid)) {
        throw Failure(
            "VelquinHelperService belongs to another user; uninstall it as that user first");
    }

    std::int64_t stopStart = clock.nowMs();
    for (;;) {
        os::ServiceState state = withContext("query helper service before stopping",
                                             [&] { return service->queryState(); });
        if (state == os::ServiceState::Stopped) {
            break;
        }
        if (state != os::ServiceState::StopPending) {
            try {
                service->controlStop();
            } catch (const Failure& f) {
                if (f.osError() == os::kErrorServiceNotActive) {
                    break;
                }
                if (f.osError() != os::kErrorServiceCannotAcceptCtrl) {
                    throw Failure::context("stop helper service", f);
                }
            }
        }
        if (elapsedAtLeast(clock, stopStart, kWaitLimitSeconds)) {
            throw Failure("timed out waiting for helper service to stop from " + stateName(state));
        }
        clock.sleepMs(kWaitPollMs);
    }

    try {
        service->remove();
    } catch (const Failure& f) {
        if (f.osError() != os::kErrorServiceDoesNotExist &&
            f.osError() != os::kErrorServiceMarkedForDelete) {
            throw Failure::context("delete helper service", f);
        }
    }
    service.reset();

    std::int64_t deleteStart = clock.nowMs();
    for (;;) {
        try {
            manager.open(os::kAccessQueryStatus).reset();
        } catch (const Failure& f) {
            if (f.osError() == os::kErrorServiceDoesNotExist) {
                return;
            }
            if (f.osError() != os::kErrorServiceMarkedForDelete) {
                throw Failure::context("check helper service deletion", f);
            }
        }
        if (elapsedAtLeast(clock, deleteStart, kWaitLimitSeconds)) {
            throw Failure("timed out waiting for helper service deletion");
        }
        clock.sleepMs(kWaitPollMs);
    }
}

void install(std::uint32_t ownerPid, Clock& clock) {
    std::string ownerSid =
        withContext(("read the account of process " + std::to_string(ownerPid)).c_str(),
                    [&] { return os::processAccountSid(ownerPid); });
    auto manager =
        withContext("open Windows service manager", [] { return os::openServiceManager(true); });
    auto exe =
        withContext("resolve helper executable path", [] { return os::currentExecutable(); });
    removeExistingService(*manager, exe, ownerSid, clock);
    auto service = withContext("create helper service",
                               [&] { return manager->create(serviceCommand(exe, ownerSid)); });
    withContext("configure helper service recovery", [&] { service->setRecovery(); });
    try {
        service->start();
    } catch (const Failure& f) {
        if (f.osError() != os::kErrorServiceAlreadyRunning) {
            throw Failure::context("start helper service", f);
        }
    }
    std::int64_t waitStart = clock.nowMs();
    for (;;) {
        os::ServiceState state = withContext("query helper service after starting",
                                             [&] { return service->queryState(); });
        if (state == os::ServiceState::Running) {
            return;
        }
        if (state == os::ServiceState::Stopped) {
            throw Failure("helper service stopped during startup");
        }
        if (elapsedAtLeast(clock, waitStart, kWaitLimitSeconds)) {
            throw Failure("timed out waiting for helper service to run from " + stateName(state));
        }
        clock.sleepMs(kWaitPollMs);
    }
}

void uninstall(Clock& clock) {
    auto manager =
        withContext("open Windows service manager", [] { return os::openServiceManager(false); });
    auto exe =
        withContext("resolve helper executable path", [] { return os::currentExecutable(); });
    removeExistingService(*manager, exe, std::nullopt, clock);
}

std::uint32_t serviceControlHandler(std::uint32_t control, StopSignal& stop) {
    switch (control) {
        case os::kControlStop:
            stop.set();
            return 0;
        case os::kControlInterrogate:
            return 0;
        default:
            return 120;
    }
}

void serviceMain() {
    std::optional<std::string> owner;
    {
        std::lock_guard guard(ownerLock);
        owner = storedOwnerSid;
    }
    if (!owner) {
        return;  // "the helper service has no owner": nothing to report it to
    }
    StopSignal stop;
    std::unique_ptr<os::StatusHandle> status;
    try {
        status = os::registerControlHandler(
            [&stop](std::uint32_t control) { return serviceControlHandler(control, stop); });
    } catch (const Failure&) {
        return;
    }
    try {
        status->report({os::ServiceState::StartPending, 0, 0, 1, 10000});
    } catch (const Failure&) {
        return;
    }
    bool ok = true;
    try {
        ServerConfig config;
        config.ownerSid = *owner;
        config.stop = &stop;
        config.status = status.get();
        config.core = CoreSlot::create();
        runServer(config);
    } catch (const std::exception&) {
        ok = false;
    }
    try {
        status->report({os::ServiceState::Stopped, 0, ok ? 0u : 1u, 0, 0});
    } catch (const Failure&) {
    }
}

int helperMain(int argc, char** argv) {
    try {
        Mode mode = parseCommandLine(os::programArguments(argc, argv));
        if (auto* m = std::get_if<InstallMode>(&mode)) {
            install(m->ownerPid, Clock::steady());
        } else if (std::holds_alternative<UninstallMode>(mode)) {
            uninstall(Clock::steady());
        } else {
            {
                std::lock_guard guard(ownerLock);
                storedOwnerSid = std::get<ServiceMode>(mode).ownerSid;
            }
            os::runServiceDispatcher(serviceMain);
        }
        return 0;
    } catch (const Failure& f) {
        std::fputs(f.report().c_str(), stderr);
        return 1;
    }
}

}  // namespace velquin::helper
