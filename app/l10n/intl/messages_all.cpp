/*
 * Maps locale names to the compiled-in catalogues and connects them to the composite lookup.
 * initializeMessages resolves a requested name to a registered one, runs its loader, installs the
 * composite lookup and registers the name with a finder. The finder resolves names by the same
 * verification and ends in findExact. The loader map is built on first use and shared by later
 * calls.
 */
#include "app/l10n/intl/messages_all.h"

#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_catalogues.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velquin::intl {
namespace {

using Loader = std::function<void()>;
using LoaderMap = std::vector<std::pair<QString, Loader>>;

// Holding the map through a pointer lets resetRegistry drop it, and the next use builds it again.
std::unique_ptr<LoaderMap>& loaderSlot() {
    static std::unique_ptr<LoaderMap> slot;
    return slot;
}

// The catalogues are compiled in, so each loader has nothing left to do.
LoaderMap& deferredLibraries() {
    auto& slot = loaderSlot();
    if (!slot) {
        slot = std::make_unique<LoaderMap>();
        for (const QString& name : registeredLocaleNames()) {
            slot->emplace_back(name, [] {});
        }
    }
    return *slot;
}

// The result points into the loader map, so it is valid only until resetRegistry.
const Loader* loaderFor(const QString& name) {
    for (const auto& [key, loader] : deferredLibraries()) {
        if (key == name) {
            return &loader;
        }
    }
    return nullptr;
}

// An exception while a catalogue is being built counts as "no such catalogue", so verification
// goes on to the next form of the name.
bool messagesExistFor(const QString& name) {
    try {
        return findExact(name) != nullptr;
    } catch (...) {
        return false;
    }
}

const MessageLookup* findGeneratedMessagesFor(const QString& name) {
    const auto verified = verifiedLocale(name, messagesExistFor,
                                         [](const QString&) { return std::optional<QString>(); });
    return verified ? findExact(*verified) : nullptr;
}

}  // namespace

const std::vector<QString>& registeredLocaleNames() {
    static const std::vector<QString> names = {
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),    QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("ru"), QStringLiteral("zh_CN"),
    };
    return names;
}

const MessageLookup* findExact(const QString& name) {
    if (name == u"en") {
        return &messages_en::messages();
    }
    if (name == u"es") {
        return &messages_es::messages();
    }
    if (name == u"fr") {
        return &messages_fr::messages();
    }
    if (name == u"ja") {
        return &messages_ja::messages();
    }
    if (name == u"ko") {
        return &messages_ko::messages();
    }
    if (name == u"ru") {
        return &messages_ru::messages();
    }
    if (name == u"zh_CN") {
        return &messages_zh_CN::messages();
    }
    return nullptr;
}

bool initializeMessages(const QString& localeName) {
    const auto verified = verifiedLocale(
        localeName, [](const QString& n) { return loaderFor(n) != nullptr; },
        [](const QString&) { return std::optional<QString>(); });
    // Leaving here keeps the composite lookup untouched for an unserved name. Past this point the
    // name has passed the loaderFor test, so the loader pointer below is not null.
    if (!verified) {
        return false;
    }
    (*loaderFor(*verified))();
    initializeInternalMessageLookup();
    // The resolved name is registered, not the requested one: "fr_CA" registers "fr".
    addLocale(*verified, findGeneratedMessagesFor);
    return true;
}

namespace testing {
void resetRegistry() {
    loaderSlot().reset();
}
}  // namespace testing

}  // namespace velquin::intl
