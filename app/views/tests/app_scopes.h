#pragma once
// The scopes the app's root view puts above every screen, for screen tests and benchmarks:
// the provider container, the screens' links, the media, the theme, the app's and the kit's
// texts in one locale, the view scope and the text direction.

#include <memory>
#include <string>
#include <utility>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "app/views/screen_links.h"
#include "app/views/simple/screens.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "reactive/container.h"
#include "reactive/views/consumer.h"

namespace velquin::testing {

struct AppScopes {
    engine::Size size{1280, 880};
    // The view scope's narrow layout (the app takes it up to 600 wide).
    bool compact = false;
    std::string locale = "en";
    // Null: a theme of its own. Keep one across pumps, or the window cross-fades to the new one.
    orlith::ThemeDataPtr theme{};
    engine::TextDirection direction = engine::TextDirection::ltr;
    // Its size is `size`.
    orlith::MediaQueryData media{};
    // Null: the app's. A test changes one on a copy: `ScreenLinks links = appScreenLinks();`.
    std::shared_ptr<const ScreenLinks> links{};
};

// The app's links, made once: one object across pumps, so that nothing rebuilds for them.
inline const std::shared_ptr<const ScreenLinks>& appLinks() {
    static const std::shared_ptr<const ScreenLinks> links =
        std::make_shared<const ScreenLinks>(appScreenLinks());
    return links;
}

inline engine::ViewPtr withAppScopes(reactive::Container& container, engine::ViewPtr child,
                                     AppScopes scopes = {}) {
    using engine::make;
    const Locale locale = *getLocaleForString(QString::fromStdString(scopes.locale));
    scopes.media.size = scopes.size;
    return make<reactive::ProviderScope>(
        container,
        make<ScreenLinksScope>(
            scopes.links ? scopes.links : appLinks(),
            make<orlith::MediaQuery>(
                scopes.media,
                make<orlith::Theme>(
                    scopes.theme ? scopes.theme : orlith::ThemeData::create(),
                    make<AppLocalizationsScope>(
                        AppLocalizations::load(locale),
                        make<orlith::UiLocalizationsScope>(
                            AppUiLocalizationsDelegate().load(locale),
                            make<orlith::ViewScope>(scopes.size, scopes.compact, engine::Size(),
                                                    make<engine::Directionality>(
                                                        scopes.direction, std::move(child)))))))));
}

}  // namespace velquin::testing
