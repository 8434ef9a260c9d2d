#pragma once
// The few user-visible texts the kit asks the app to translate. The app implements this and
// registers it with the root view's localisations; looking it up without one is an error.

#include <QString>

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
};

}  // namespace orlith
