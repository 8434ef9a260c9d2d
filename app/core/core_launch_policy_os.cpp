// The operating system's side of the launch policy, without Qt: the Windows build compiles
// and runs it.
#include "app/core/core_launch_policy.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velquin {

bool isPolicyBlockedOsError(int number) {
    return number == 225 || number == 577 || number == 1260;
}

SmartAppControlStateReader& smartAppControlStateReader() {
    static SmartAppControlStateReader reader = readSmartAppControlState;
    return reader;
}

SmartAppControlState readSmartAppControlState() {
#ifdef _WIN32
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
                     L"VerifiedAndReputablePolicyState", RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return SmartAppControlState::unknown;
    }
    switch (value) {
        case 0:
            return SmartAppControlState::off;
        case 1:
            return SmartAppControlState::on;
        case 2:
            return SmartAppControlState::evaluation;
        default:
            return SmartAppControlState::unknown;
    }
#else
    // Smart App Control exists only on Windows.
    return SmartAppControlState::unknown;
#endif
}

}  // namespace velquin
