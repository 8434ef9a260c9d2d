#pragma once
// Failures of an app update: a downloaded release that fails its checksum, and a download that
// failed for another reason than the network or the verification.

#include <QString>

#include <stdexcept>

namespace velquin {

class ReleaseNotVerifiedException : public std::runtime_error {
public:
    explicit ReleaseNotVerifiedException(QString detail)
        : std::runtime_error(("ReleaseNotVerifiedException: " + detail).toStdString()),
          detail_(std::move(detail)) {}

    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

class UpdateDownloadException : public std::runtime_error {
public:
    explicit UpdateDownloadException(QString detail)
        : std::runtime_error(("UpdateDownloadException: " + detail).toStdString()),
          detail_(std::move(detail)) {}

    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

}  // namespace velquin
