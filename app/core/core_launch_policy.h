#pragma once
// Recognising a core launch that the operating system refused because of an application-control
// policy, and the Smart App Control state that decides how the refusal is explained.

#include <exception>
#include <functional>
#include <optional>

namespace velquin {

enum class SmartAppControlState { off, on, evaluation, unknown };

// The operating-system error number of a failed core launch, or none: a DesktopCoreFailure is
// unwrapped to its cause; a ProcessStartException gives its error code when it is not 0; a
// HelperException "processLaunchFailed" gives its details' integer "osError", else the number
// of "os error N" in its message.
std::optional<int> launchOsError(const std::exception_ptr& error);

// True when the launch failed with 225, 577 or 1260.
bool isPolicyBlockedLaunch(const std::exception_ptr& error);

// The Windows errors of a launch that an application-control policy refused:
// ERROR_VIRUS_INFECTED (225), ERROR_INVALID_IMAGE_HASH (577) and
// ERROR_ACCESS_DISABLED_BY_POLICY (1260).
bool isPolicyBlockedOsError(int number);

// Reads the Smart App Control state; replaceable (tests).
using SmartAppControlStateReader = std::function<SmartAppControlState()>;
SmartAppControlStateReader& smartAppControlStateReader();

// The default reader, read anew at every call: on Windows the value
// "VerifiedAndReputablePolicyState" of HKLM\SYSTEM\CurrentControlSet\Control\CI\Policy
// (0 off, 1 on, 2 evaluation; anything else, or no value, unknown); unknown elsewhere.
SmartAppControlState readSmartAppControlState();

}  // namespace velquin
