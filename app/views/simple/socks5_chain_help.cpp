/*
 * Lays out a fixed guide from localized strings: a heading, an introduction, a card with the
 * route, then titled sections and a button that leads back. The small builders nest: bodyText and
 * useCase make the paragraphs, helpSection sets a title over a group of them, and column does the
 * stacking for useCase and helpSection. The page keeps nothing between builds, so its content
 * comes from the context and the localized strings alone.
 */
#include "app/views/simple/socks5_chain_help.h"

#include "app/l10n/app_localizations.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "app/views/simple/style.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/card.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

// Children are stretched to the full width while the column takes only the height they need, which
// lets one column sit inside another. The spacing goes between children, so a single child gets
// none.
ViewPtr column(std::vector<ViewPtr> children, double spacing) {
    engine::FlexConfig c =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, spacing);
    return engine::column(std::move(children), c);
}

// The body style is set as a default for children that bring no style; the paragraphs build passes
// in set their own. The 14 above the title sets a section off more strongly than the 12 used
// inside it.
ViewPtr helpSection(engine::BuildContext& context, QString title, std::vector<ViewPtr> children) {
    return make<engine::Padding>(
        engine::EdgeInsets{0, 14, 0, 0},
        column({engine::text(std::move(title),
                             simpleTextStyleOf(context, SimpleTextStyle::title, false, true)),
                make<engine::DefaultTextStyle>(simpleTextStyleOf(context, SimpleTextStyle::body),
                                               column(std::move(children), 12))},
               12));
}

// The gap of 4 is smaller than the 12 helpSection leaves between its children, so a description
// stays visually tied to its own title.
ViewPtr useCase(engine::BuildContext& context, QString title, QString description) {
    return column({engine::text(std::move(title),
                                simpleTextStyleOf(context, SimpleTextStyle::body, false, true)),
                   engine::text(std::move(description),
                                simpleTextStyleOf(context, SimpleTextStyle::body, true))},
                  4);
}

ViewPtr bodyText(engine::BuildContext& context, QString text) {
    return engine::text(std::move(text), simpleTextStyleOf(context, SimpleTextStyle::body));
}

}  // namespace

engine::ViewPtr Socks5ChainHelpPage::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    orlith::Card::Options card;
    card.passive = true;
    card.padding = engine::EdgeInsets::all(16);
    engine::Text::Options centred;
    centred.style = simpleTextStyleOf(context, SimpleTextStyle::body, false, true);
    centred.align = engine::TextAlign::center;
    SimpleActionButton::Options back;
    // The navigator is looked up when the button is pressed, not while the page is built. If there
    // is none, the press does nothing.
    back.onPressed = [&context] {
        if (engine::NavigatorState* navigator = engine::Navigator::of(context))
            navigator->pop();
    };
    // The order of this list is the reading order of the page.
    std::vector<ViewPtr> children{
        make<engine::Padding>(
            engine::EdgeInsets{0, 8, 0, 0},
            engine::text(l10n.socks5ChainHelpTitle(),
                         orlith::textStyleOf(context, orlith::AppTextStyle::title2, true))),
        bodyText(context, l10n.socks5ChainHelpIntro()),
        make<orlith::Card>(card, make<engine::Text>(l10n.socks5ChainHelpRoute(), centred)),
        engine::text(l10n.socks5ChainHelpExit(),
                     simpleTextStyleOf(context, SimpleTextStyle::body, true)),
        helpSection(
            context, l10n.socks5ChainHelpScenarios(),
            {useCase(context, l10n.socks5ChainHelpAiTitle(), l10n.socks5ChainHelpAi()),
             useCase(context, l10n.socks5ChainHelpTikTokTitle(), l10n.socks5ChainHelpTikTok()),
             useCase(context, l10n.socks5ChainHelpLiveTitle(), l10n.socks5ChainHelpLive()),
             useCase(context, l10n.socks5ChainHelpAccountsTitle(),
                     l10n.socks5ChainHelpAccounts())}),
        helpSection(context, l10n.socks5ChainHelpResidentialTitle(),
                    {bodyText(context, l10n.socks5ChainHelpResidential())}),
        helpSection(context, l10n.socks5ChainHelpPrepareTitle(),
                    {bodyText(context, l10n.socks5ChainHelpPrepare()),
                     bodyText(context, l10n.socks5ChainProtocolHint()),
                     bodyText(context, l10n.socks5ChainHelpWhitelist()),
                     bodyText(context, l10n.socks5ChainSupplyHint())}),
        helpSection(context, l10n.socks5ChainHelpNoticeTitle(),
                    {bodyText(context, l10n.socks5ChainHelpNotice())}),
        make<SimpleActionButton>(l10n.socks5ChainHelpReturn(), std::move(back),
                                 engine::valueKey(QStringLiteral("socks5-chain-help-return"))),
    };
    // The scaffold is given the help button's label, while the heading in the body has a
    // longer-lived text of its own, socks5ChainHelpTitle; changing one leaves the other as it is.
    return make<Scaffold>(make<SimplePageBody>(false, std::move(children)),
                          l10n.socks5ChainHelpButton());
}

}  // namespace velquin
