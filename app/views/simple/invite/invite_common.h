#pragma once
// What every invitation view shares: the duration texts of rewards, the pill tag, the round
// number mark, the glyphs of the share actions and the small text rules of the pages.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/common/platform_invite.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/icon_button_data.h"

namespace velquin {

class AppLocalizations;

// Whole months when the days are a positive multiple of 30, else days: (count, in months).
std::pair<int64_t, bool> inviteDurationCount(int64_t days);
// "1 day", "45 days", "1 month", "3 months".
QString inviteDuration(const AppLocalizations& l10n, int64_t days);
// The unit word alone: "day", "days", "month", "months".
QString inviteDurationUnit(const AppLocalizations& l10n, int64_t days);

// The count in one style, a space and the unit in another; one line, cut with an ellipsis.
class InviteDurationText final : public engine::StatelessView {
public:
    InviteDurationText(int64_t days, engine::TextStyle numberStyle, engine::TextStyle unitStyle,
                       engine::TextAlign align = engine::TextAlign::start,
                       engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          days(days),
          numberStyle(std::move(numberStyle)),
          unitStyle(std::move(unitStyle)),
          align(align) {}
    int64_t days;
    engine::TextStyle numberStyle, unitStyle;
    engine::TextAlign align;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A small pill: primary fill with an on-primary label, or the two swapped when inverted.
class InviteTag final : public engine::StatelessView {
public:
    InviteTag(QString label, bool inverted = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), label(std::move(label)), inverted(inverted) {}
    QString label;
    bool inverted;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A number centred in a circle of the raised surface colour.
class InviteNumberMark final : public engine::StatelessView {
public:
    InviteNumberMark(int number, double diameter, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), number(number), diameter(diameter) {}
    int number;
    double diameter;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

namespace InviteGlyphs {
const orlith::GlyphPtr& download();
const orlith::GlyphPtr& share();
const orlith::GlyphPtr& qrCode();
}  // namespace InviteGlyphs

// The period's name in view keys: "month", "halfYear", ….
QString invitePeriodName(PlatformPlanPeriod period);
// The rules cut into rows of three, in order.
std::vector<std::vector<PlatformInviteRule>> inviteTierRows(
    const std::vector<PlatformInviteRule>& rules);
// The index of the highlighted tier: the top rule, and only when there are two rules or more.
std::optional<std::size_t> inviteHighlightedTier(const PlatformInviteOverview& overview);

// The link as printed on the poster: host and path without "/" alone; the link unchanged when
// it has no host.
QString inviteShortLink(const QString& link);
// "MM-dd HH:mm" in local time, the year first when it is not `now`'s; empty without a time.
QString inviteTimeText(const std::optional<QDateTime>& time, const QDateTime& now);
// The first user-perceived character of the e-mail in upper case; "?" for an empty one.
QString inviteInitial(const QString& email);
// "velquin-invite-" + the code + ".png", with separators, control characters and the characters
// file systems refuse replaced by "_", so the code cannot steer the proposed path.
QString invitePosterFileName(const std::string& code);
// The text handed to the share sheet.
QString inviteShareText(const AppLocalizations& l10n, const PlatformInviteOverview& overview);
// The numbered rules of the rules sheet, the bonus first when friends get one.
std::vector<QString> inviteRuleTexts(const AppLocalizations& l10n, int64_t inviteeBonusDays);
// The intro of the rules sheet with the first place of the code emphasised.
engine::TextSpan inviteRulesIntroSpan(const QString& intro, const QString& code,
                                      const engine::TextStyle& plain,
                                      const engine::TextStyle& emphasis);

// The invitation pages' column is at most this wide, centred on wide windows.
inline constexpr double kInvitePageMaxWidth = 560;

// Layout pieces of the invitation views.
engine::ViewPtr inviteColumn(std::vector<engine::ViewPtr> children, double spacing,
                             bool stretch = true);
engine::ViewPtr inviteRow(std::vector<engine::ViewPtr> children, double spacing);
// Lays its child out as tall as the child's own tallest content at the given width, so that a
// stretched row gives all its cells the height of the tallest one.
class InviteIntrinsicHeight final : public engine::SingleChildRenderObjectView {
public:
    explicit InviteIntrinsicHeight(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override;
};
// A passive card of the kit with 16 inside.
engine::ViewPtr inviteCard(engine::ViewPtr child, engine::KeyPtr key = nullptr);
// A rounded box in the raised surface colour.
engine::ViewPtr inviteRaisedBox(engine::BuildContext& context, double radius,
                                engine::EdgeInsets padding, engine::ViewPtr child);
// An asset picture fitted inside `width` x `height`, hidden from accessibility.
engine::ViewPtr inviteArtwork(const char* asset, double width, double height);
engine::ViewPtr inviteGlyph(const orlith::GlyphPtr& glyph, double size,
                            std::optional<orlith::Color> color = {});
engine::TextStyle withColor(engine::TextStyle style, orlith::Color color);
inline constexpr const char* kInviteMascotAsset = "assets/images/pobbi-wave.webp";

// Puts the text on the clipboard and confirms with "Copied successfully".
void copyInviteText(const QString& text);

}  // namespace velquin
