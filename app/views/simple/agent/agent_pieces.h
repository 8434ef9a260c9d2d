#pragma once
// The agent screens' shared pieces: glyphs, the tone colours, copy and share of a link, and
// the stateless cards, wells, badges, rate cells, link boxes, status cards, page body, header
// action and support button.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/platform_agent.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/style.h"
#include "engine/text/formatters.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/icons/glyph.h"

namespace platform {
class ShareSheet;
}

namespace velquin {

namespace AgentGlyphs {
const orlith::GlyphPtr& clock();
const orlith::GlyphPtr& alert();
const orlith::GlyphPtr& blocked();  // a circle with a diagonal bar
const orlith::GlyphPtr& padlock();
const orlith::GlyphPtr& info();
const orlith::GlyphPtr& link();
const orlith::GlyphPtr& bubble();
const orlith::GlyphPtr& chevron();
const orlith::GlyphPtr& copy();
const orlith::GlyphPtr& share();
const orlith::GlyphPtr& qr();
const orlith::GlyphPtr& plane();
const orlith::GlyphPtr& returnArrow();
const orlith::GlyphPtr& sparkles();
const orlith::GlyphPtr& cycle();
const orlith::GlyphPtr& person();
const orlith::GlyphPtr& wallet();
const orlith::GlyphPtr& people();
const orlith::GlyphPtr& book();
const orlith::GlyphPtr& check();
}  // namespace AgentGlyphs

// The tone's colour in the current scheme.
orlith::Color agentToneColor(engine::BuildContext& context, AgentTone tone);

// The share sheet `shareAgentText` asks; the system's by default.
std::shared_ptr<platform::ShareSheet>& agentShareSheet();

// The text on the clipboard, then "Copied successfully" while the view is still mounted.
void copyAgentText(engine::BuildContext& context, const QString& text);
// The system share sheet; without one (or when it fails) the text goes to the clipboard with
// "Link copied; paste it to share". Nothing when the view closed before that.
void shareAgentText(engine::BuildContext& context, const QString& text);

engine::ViewPtr agentBadge(const QString& label, AgentTone tone);
engine::ViewPtr agentCard(std::vector<engine::ViewPtr> children, double spacing = 0,
                          engine::KeyPtr key = nullptr);
engine::ViewPtr agentWell(engine::ViewPtr child, engine::EdgeInsets padding);
engine::ViewPtr agentProgress(double value);
engine::ViewPtr agentMiniStat(const QString& label, const QString& value);
engine::ViewPtr agentRateCell(double rate, const QString& label, AgentTone tone);
engine::ViewPtr agentRateTable(const PlatformAgentRules& rules);
engine::ViewPtr agentLinkBox(const QString& text, orlith::GlyphPtr glyph);
engine::ViewPtr agentLinkActions(const QString& link, std::function<void()> qrAction = {});
engine::ViewPtr agentStatusCard(orlith::GlyphPtr glyph, AgentTone tone, const QString& title,
                                const std::vector<QString>& lines,
                                engine::ViewPtr action = nullptr);
engine::ViewPtr agentGlyphWell(orlith::GlyphPtr glyph, std::optional<orlith::Color> color = {});
// The content scrolls; the bottom action, when given, stays in view under it. Both at most
// 560 wide and centred.
engine::ViewPtr agentPageBody(std::vector<engine::ViewPtr> children,
                              engine::ViewPtr bottomAction = nullptr);
engine::ViewPtr agentHeaderAction(const QString& label, std::function<void()> onTap);
engine::ViewPtr agentSupportButton(bool prominent);

// A text in a simple-screen style with optional colour, lines and ellipsis.
engine::ViewPtr agentText(engine::BuildContext& context, const QString& text, SimpleTextStyle role,
                          bool muted = false, bool strong = false,
                          std::optional<orlith::Color> color = {}, std::optional<int> maxLines = {},
                          engine::KeyPtr key = nullptr);

}  // namespace velquin

namespace velquin {

// An input filter from a function of the text; the selection is kept where it still fits.
engine::TextInputFormatterPtr agentTextFilter(std::function<QString(const QString&)> filter);
// The longest leading part that reads as up to 9 digits, optionally "." and up to 2 digits.
QString agentAmountFilter(const QString& text);
// White space removed, then at most 34 characters.
QString agentAddressFilter(const QString& text);

}  // namespace velquin

namespace velquin {
// At most 20 characters, then only a-z, A-Z, 0-9 and "-", then lower case.
QString agentSlugFilter(const QString& text);
}  // namespace velquin
