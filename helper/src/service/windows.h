// The helper program as a Windows service: its command line, installation for one owner,
// removal of an earlier registration, and the service entry with its control handler.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "helper/src/service/hub.h"
#include "helper/src/service/os.h"
#include "helper/src/service/peer.h"

namespace velquin::helper {

inline constexpr char kServiceName[] = "VelquinHelperService";

struct InstallMode {
    std::uint32_t ownerPid = 0;
};
struct UninstallMode {};
struct ServiceMode {
    std::string ownerSid;
};
using Mode = std::variant<InstallMode, UninstallMode, ServiceMode>;

// The arguments after the program path; throws the usage error.
Mode parseCommandLine(const std::vector<os::Argument>& args);

// One element of a Windows command line, quoted so that CommandLineToArgvW gives it back.
std::string quoteCommandElement(std::string_view element);
// The registered command: the helper's path, "--owner-sid" and the SID, each quoted.
std::string serviceCommand(const std::filesystem::path& exe, const std::string& ownerSid);
// "Stopped", "StartPending", ...
std::string stateName(os::ServiceState state);

// Stops and deletes a registration of this installation (and of `ownerSid`, when given).
void removeExistingService(os::ServiceManager& manager, const std::filesystem::path& currentExe,
                           const std::optional<std::string>& ownerSid, Clock& clock);

void install(std::uint32_t ownerPid, Clock& clock);
void uninstall(Clock& clock);

// 0 for STOP (which sets the signal) and INTERROGATE, 120 for every other control.
std::uint32_t serviceControlHandler(std::uint32_t control, StopSignal& stop);

// The service entry: reports, runs the server until stopped, reports the outcome.
void serviceMain();

// The program: dispatches on the command line; 0 on success, 1 after printing the error.
int helperMain(int argc, char** argv);

}  // namespace velquin::helper
