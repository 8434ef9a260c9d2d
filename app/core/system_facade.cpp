#include "app/core/system_facade.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velquin {

base::Task<int64_t> System::init() {
#ifdef _WIN32
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    auto* ntdll = GetModuleHandleW(L"ntdll.dll");
    auto fn =
        ntdll ? reinterpret_cast<RtlGetVersionFn>(GetProcAddress(ntdll, "RtlGetVersion")) : nullptr;
    if (fn && fn(&info) == 0)
        co_return static_cast<int64_t>(info.dwMajorVersion);
    co_return 0;
#else
    co_return 0;
#endif
}

base::Task<AuthorizeCode> System::authorizeCore(HelperBanner showErrorBanner) {
    co_return co_await velquin::authorizeCore(std::move(showErrorBanner));
}

System& systemFacade() {
    static System instance;
    return instance;
}

std::string BootDecision::toString() const {
    return "BootDecision(none, failures: " + std::to_string(failures) +
           ", profile: " + (profile ? std::to_string(*profile) : std::string("null")) +
           ", confirmed: " + (confirmed ? "true" : "false") + ", exit: -)";
}

base::Task<BootDecision> BootGuard::evaluate(std::optional<int64_t> profileId) {
    (void)profileId;
    co_return BootDecision{};
}

BootGuard& bootGuard() {
    static BootGuard instance;
    return instance;
}

}  // namespace velquin
