#pragma once
// The app's URL scheme registration for the current user, so that a "velquin:" link starts
// the app (or, through the host, reaches the running one).

#include <memory>
#include <string>

#include "platform/registry.h"

namespace velquin {

struct ProtocolRegistrationPlan {
    std::string scheme;
    std::string executablePath;

    // Only "velquin" is written; the other accepted schemes stay with whoever owns them.
    bool shouldRegister() const { return scheme == "velquin"; }
    std::string protocolKey() const { return "Software\\Classes\\" + scheme; }
    // "<exe>" "%1"
    std::string command() const { return "\"" + executablePath + "\" \"%1\""; }
};

class Protocol {
public:
    // The current user's registry and the running executable.
    static Protocol& instance();
    Protocol(std::shared_ptr<platform::Registry> registry, std::string executablePath);

    // Writes the scheme's two entries when it should be registered; registry errors reach the
    // caller.
    void registerScheme(const std::string& scheme);

private:
    void setIfChanged(const std::string& key, const std::string& name,
                      const platform::RegistryValue& value);

    std::shared_ptr<platform::Registry> registry_;
    std::string executablePath_;
};

Protocol& protocol();

}  // namespace velquin
