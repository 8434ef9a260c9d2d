/*
 * Derives a profile's fallback label from the host of its web URL or else its id, and defines the
 * shared provider of the profile list.
 */
#include "app/models/pending/profile.h"

#include <QUrl>

namespace velquin {

std::string defaultLabel(const Profile& profile) {
    QUrl url(QString::fromStdString(profile.url), QUrl::StrictMode);
    QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "ftp") &&
        !url.host().isEmpty()) {
        return url.host().toStdString();
    }
    return std::to_string(profile.id);
}

const reactive::StateProvider<std::vector<Profile>> profilesProvider("profilesProvider", {});

}  // namespace velquin
