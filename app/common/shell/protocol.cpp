#include "app/common/shell/protocol.h"

#include "platform/executable_path.h"

namespace velquin {

Protocol& Protocol::instance() {
    static Protocol p(platform::currentUserRegistry(), platform::executablePath().string());
    return p;
}

Protocol& protocol() {
    return Protocol::instance();
}

Protocol::Protocol(std::shared_ptr<platform::Registry> registry, std::string executablePath)
    : registry_(std::move(registry)), executablePath_(std::move(executablePath)) {}

void Protocol::registerScheme(const std::string& scheme) {
    ProtocolRegistrationPlan plan{scheme, executablePath_};
    if (!plan.shouldRegister()) {
        return;
    }
    registry_->setValue(plan.protocolKey(), "URL Protocol", platform::RegistryValue::string(""));
    registry_->setValue(plan.protocolKey() + "\\shell\\open\\command", "",
                        platform::RegistryValue::string(plan.command()));
}

}  // namespace velquin
