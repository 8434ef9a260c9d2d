#pragma once
// Test support: a desktop portal of our own on a private bus. Its file chooser answers every
// request at once with the answer the test set, and keeps the options it was given.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <string>

namespace platform::testing {

struct PortalAnswer {
    unsigned code = 0;  // 0 chosen, 1 cancelled, 2 other
    QStringList uris{};
    // When set, the call itself fails with this D-Bus error name.
    QString errorName{};
};

struct PortalRequest {
    QString method;  // "OpenFile" or "SaveFile"
    QVariantMap options;
};

class PortalDouble {
public:
    explicit PortalDouble(const std::string& busAddress);
    ~PortalDouble();

    void answerWith(PortalAnswer answer);
    // The requests so far.
    std::vector<PortalRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::testing
