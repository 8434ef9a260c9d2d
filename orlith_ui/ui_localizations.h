#pragma once
// The few user-visible texts the kit asks the app to translate. The app implements this and
// hands it to the root view, which places it for the whole tree; looking it up without one is
// an error, never a silent default.

#include <QString>
#include <memory>

#include "engine/views/framework.h"

namespace orlith {

class UiLocalizations {
public:
    virtual ~UiLocalizations() = default;

    virtual QString back() const = 0;             // page scaffold back button
    virtual QString cancel() const = 0;           // search and sheet bar cancel buttons
    virtual QString clearSearch() const = 0;      // clear button of search fields
    virtual QString close() const = 0;            // close buttons and dismiss labels
    virtual QString copy() const = 0;             // text selection menu
    virtual QString cut() const = 0;              // text selection menu
    virtual QString dialog() const = 0;           // route label of modal side sheets
    virtual QString more() const = 0;             // overflow buttons, edit menus
    virtual QString noSearchResults() const = 0;  // empty state of a search
    virtual QString paste() const = 0;            // text selection menu
    virtual QString search() const = 0;           // page scaffold search action
    virtual QString select() const = 0;           // text selection menu
    virtual QString selectAll() const = 0;        // text selection menu
    virtual QString showLess() const = 0;         // navigation sidebar collapse toggle
    virtual QString showMore() const = 0;         // navigation sidebar expand toggle

    // The instance placed above the context; throws std::logic_error without one.
    static const UiLocalizations& of(engine::BuildContext& context);
};

using UiLocalizationsPtr = std::shared_ptr<const UiLocalizations>;

// Carries the app's kit texts; uiLocalizationsDelegate places it under the root view's
// localisations. It notifies when the instance is a different object.
class UiLocalizationsScope final : public engine::InheritedView {
public:
    UiLocalizationsScope(UiLocalizationsPtr texts, engine::ViewPtr child,
                         engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), texts(std::move(texts)) {}
    UiLocalizationsPtr texts;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const UiLocalizationsScope&>(old).texts != texts;
    }
};

}  // namespace orlith
