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
    setIfChanged(plan.protocolKey(), "URL Protocol", platform::RegistryValue::string(""));
    setIfChanged(plan.protocolKey() + "\\shell\\open\\command", "",
                 platform::RegistryValue::string(plan.command()));
}

void Protocol::setIfChanged(const std::string& key, const std::string& name,
                            const platform::RegistryValue& value) {
    // Every start registers the scheme before its first frame, and a write is a synced file
    // on Linux: the entries already there are left as they are.
    if (registry_->getValue(key, name) != value) {
        registry_->setValue(key, name, value);
    }
}

}  // namespace velquin
