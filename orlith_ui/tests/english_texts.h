#pragma once
// The kit's texts in English, for tests that need a texts scope but no catalogue.

#include "orlith_ui/ui_localizations.h"

namespace orlith::test_support {

class EnglishTexts : public UiLocalizations {
public:
    QString back() const override { return "Back"; }
    QString cancel() const override { return "Cancel"; }
    QString clearSearch() const override { return "Clear search"; }
    QString close() const override { return "Close"; }
    QString copy() const override { return "Copy"; }
    QString cut() const override { return "Cut"; }
    QString dialog() const override { return "Dialog"; }
    QString more() const override { return "More"; }
    QString noSearchResults() const override { return "No results"; }
    QString paste() const override { return "Paste"; }
    QString search() const override { return "Search"; }
    QString select() const override { return "Select"; }
    QString selectAll() const override { return "Select all"; }
    QString showLess() const override { return "Show less"; }
    QString showMore() const override { return "Show more"; }
};

}  // namespace orlith::test_support
