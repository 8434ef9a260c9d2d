/*
 * Draws the invitation poster at a fixed size and gives the page around it the actions to save,
 * copy or share it. The page puts the poster in a repaint boundary inside a scaling box, so a
 * capture through the boundary's key reads the poster's own layout and not its size on screen.
 * Save and share first take the picture and the strings they need, then pass a coroutine to one
 * common runner. The runner raises a busy flag that turns the actions off, shows a banner if the
 * job throws, and lowers the flag if the page is still there.
 */
#include "app/views/simple/invite/invite_poster.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <exception>

#include "app/common/shell/picker.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/platform_session.h"
#include "app/ui/brand_logo.h"
#include "app/ui/qr_code.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/style.h"
#include "engine/painting/layer.h"
#include "engine/rendering/box.h"
#include "engine/views/basic.h"
#include "engine/views/fitted_box.h"
#include "engine/views/wrap.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/typography.h"

namespace velquin {

// One instance for the whole process, built on first use and returned by reference: a member set
// through it applies to every later save or share.
InvitePosterServices& invitePosterServices() {
    static InvitePosterServices services;
    return services;
}

// Goes from the context to its render object, then to that object's layer, and has the layer draw
// itself into an image that is encoded in memory.
std::optional<QByteArray> captureBoundaryPng(engine::BuildContext* boundary, double pixelRatio) {
    // A null at either step carries on into the next, so the one test below covers a missing
    // context, a render object that is not a box and a layer of another kind.
    auto* box = boundary ? dynamic_cast<engine::RenderBox*>(boundary->findRenderObject()) : nullptr;
    auto* layer = box ? dynamic_cast<engine::OffsetLayer*>(box->layer().get()) : nullptr;
    if (!box || !box->isRepaintBoundary() || !box->hasSize() || !layer)
        return std::nullopt;
    // The rectangle starts at the box's own origin and has its unscaled size, so neither the box's
    // place on the page nor a scaling parent changes the picture.
    QImage image = layer->toImage(engine::Rect(engine::Offset(), box->size()), pixelRatio);
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    {
        // The buffer writes straight into `bytes`; the inner scope ends its life before the array
        // is tested and returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The raw pixels are of no use once encoded, so they are let go here and not at the end of the
    // function.
    image = QImage();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

namespace {

using engine::make;
using engine::ViewPtr;

engine::KeyPtr vkey(const QString& name) {
    return engine::valueKey(name);
}

// Takes the opacity as a fraction: black(0.6) is 60 percent opaque. The card is white under every
// colour scheme, so its text cannot take its colour from the scheme.
orlith::Color black(double alpha) {
    return orlith::Color(static_cast<float>(alpha), 0, 0, 0);
}

// The headline's lines as the catalogue breaks them, each on one line: a line too long for
// the poster is shrunk rather than broken mid-word (or, in Japanese, mid-verb).
ViewPtr posterHeadline(const QString& headline, const engine::TextStyle& style) {
    std::vector<ViewPtr> lines;
    // A headline without a break gives one line. An empty piece between two breaks is kept by
    // split and stays as a line of its own.
    for (const QString& line : headline.split(QLatin1Char('\n'))) {
        engine::Text::Options o;
        o.style = style;
        o.maxLines = 1;
        o.softWrap = false;
        // Each line is scaled by itself, so a long one can come out smaller than its neighbour
        // while the short one keeps the full size.
        lines.push_back(
            engine::scaleDownToFit(make<engine::Text>(line, o), engine::Alignment::centerLeft()));
    }
    return inviteColumn(std::move(lines), 0);
}

// "Scan to sign up · Code" breaks, when it must, at its separator and not inside a word.
ViewPtr posterCaption(const QString& caption, const engine::TextStyle& style) {
    std::vector<ViewPtr> parts;
    // lastIndexOf gives -1 for a character that is not there, so the maximum is the position of
    // whichever dot occurs, or of the later one if both do.
    const qsizetype dot =
        std::max(caption.lastIndexOf(QChar(0x00B7)), caption.lastIndexOf(QChar(0x30FB)));
    // Covers both no separator (-1) and one at the very start (0), which would leave nothing in
    // front of it; the caption then stays a single text that may wrap as usual.
    if (dot <= 0)
        return engine::text(caption, style);
    // The separator stays with the first part. In "Scan · Code" it is at 5, so left(6) gives "Scan
    // ·" and mid(6), once trimmed, gives "Code"; the spacing of 4 below stands in for the trimmed
    // blank.
    for (const QString& part : {caption.left(dot + 1).trimmed(), caption.mid(dot + 1).trimmed()}) {
        engine::Text::Options o;
        o.style = style;
        o.maxLines = 1;
        o.softWrap = false;
        parts.push_back(make<engine::Text>(part, o));
    }
    return make<engine::Wrap>(engine::WrapConfig{.spacing = 4}, std::move(parts));
}

// The QR code has a fixed side of 84 and the text column takes the width that is left, so a long
// code or link is cut with an ellipsis and does not push the QR code aside. The QR code holds the
// full link, while the text shows the shortened form.
ViewPtr posterCard(engine::BuildContext& context, const PlatformInviteOverview& overview) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString code = QString::fromStdString(overview.code);
    engine::Text::Options codeText;
    codeText.style =
        withColor(simpleTextStyleOf(context, SimpleTextStyle::plan, false, true), black(0.87));
    codeText.style.letterSpacing = 2;
    codeText.maxLines = 1;
    codeText.overflow = engine::TextOverflow::ellipsis;
    engine::Text::Options linkText;
    linkText.style = withColor(simpleTextStyleOf(context, SimpleTextStyle::badge), black(0.6));
    linkText.maxLines = 2;
    linkText.overflow = engine::TextOverflow::ellipsis;
    engine::BoxDecoration white;
    white.color = Qt::white;
    white.borderRadius = engine::Radius::circular(20);
    // The QR picture is hidden from assistive technology; the code and the short link stand next
    // to it as text.
    engine::SemanticsConfiguration hidden;
    hidden.isHidden = true;
    return make<engine::DecoratedBox>(
        white,
        make<engine::Padding>(
            engine::EdgeInsets::all(12),
            inviteRow(
                {make<engine::Semantics>(
                     hidden, make<QrCodeView>(QString::fromStdString(overview.link), 84.0, nullptr,
                                              vkey("invite-poster-qr"))),
                 make<engine::Expanded>(inviteColumn(
                     {posterCaption(l10n.invitePosterScan(),
                                    withColor(simpleTextStyleOf(context, SimpleTextStyle::caption),
                                              black(0.6))),
                      make<engine::Text>(code, codeText),
                      make<engine::Text>(inviteShortLink(QString::fromStdString(overview.link)),
                                         linkText)},
                     4))},
                12)));
}

}  // namespace

// Stacks three layers on the filled, rounded box, listed from back to front: the glow, the mascot
// and the text column.
ViewPtr InvitePoster::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    // The fill below is the scheme's primary colour, so the text placed directly on it uses the
    // matching onPrimary; the white card keeps its own blacks.
    const orlith::Color ink = scheme.onPrimary;
    // A gift of zero days, or a negative count, gets the headline that names no duration; from 1
    // day up the duration is worded into it.
    const QString headline =
        overview.inviteeBonusDays < 1
            ? l10n.invitePosterHeadlinePlain()
            : l10n.invitePosterHeadline(inviteDuration(l10n, overview.inviteeBonusDays));
    engine::BoxDecoration glow;
    glow.color = orlith::toEngineColor(ink.withAlpha(0.14f));
    glow.shape = engine::BoxShape::circle;
    engine::SemanticsConfiguration hidden;
    hidden.isHidden = true;
    ViewPtr brand = inviteRow(
        {make<engine::Semantics>(hidden, inviteArtwork(kBrandMarkAsset, 28, 28)),
         make<engine::Flexible>(engine::text(
             QStringLiteral("Velquin VPN"),
             withColor(simpleTextStyleOf(context, SimpleTextStyle::body, false, true), ink)))},
        8);
    // The empty Expanded takes up the spare height and so pushes the card to the bottom. That
    // needs a bounded height, which the insets give: 500 - 22 - 18 leaves 460 for the column.
    ViewPtr column = inviteColumn(
        {brand, make<engine::SizedBox>(std::nullopt, 18.0),
         posterHeadline(
             headline,
             withColor(orlith::textStyleOf(context, orlith::AppTextStyle::title2, true), ink)),
         make<engine::SizedBox>(std::nullopt, 6.0),
         engine::text(
             l10n.invitePosterSubtitle(),
             withColor(simpleTextStyleOf(context, SimpleTextStyle::caption), ink.withAlpha(0.86f))),
         make<engine::Expanded>(make<engine::SizedBox>(0.0, 0.0)), posterCard(context, overview)},
        0);
    engine::BoxDecoration fill;
    fill.color = orlith::toEngineColor(scheme.primary);
    // The clip is needed because two layers reach past the right edge: the glow, 220 wide at -40,
    // spans 120 to 340 of the 300, and the mascot, 170 wide at -6, spans 136 to 306.
    ViewPtr poster = make<engine::SizedBox>(
        kWidth, kHeight,
        make<engine::ClipRRect>(
            engine::Radius::circular(24),
            make<engine::DecoratedBox>(
                fill,
                make<engine::Stack>(
                    std::vector<ViewPtr>{make<engine::Positioned>(
                                             engine::Positioned::Insets{std::nullopt, 150.0, -40.0,
                                                                        std::nullopt, 220.0, 220.0},
                                             make<engine::DecoratedBox>(glow)),
                                         make<engine::Positioned>(
                                             engine::Positioned::Insets{std::nullopt, 140.0, -6.0,
                                                                        std::nullopt, 170.0, 180.0},
                                             inviteArtwork(kInviteMascotAsset, 170, 180)),
                                         make<engine::Positioned>(
                                             engine::Positioned::Insets{20.0, 22.0, 20.0, 18.0,
                                                                        std::nullopt, std::nullopt},
                                             column)},
                    engine::Alignment::topLeft(), engine::StackFit::expand))));
    // The poster is the same picture whatever the user's text size.
    const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context);
    // Only the text scale is replaced. The other media values pass through from above, and default
    // values stand in when there are none.
    return make<orlith::MediaQuery>((media ? *media : orlith::MediaQueryData{}).withTextScale(1.0),
                                    poster);
}

namespace {

// Builds one tile with its caption below. An empty `action` is how the page turns a tile off, as
// it goes on to the button unchanged; `anchor` may be null and is given only for the share tile.
ViewPtr shareAction(engine::BuildContext& context, engine::KeyPtr anchor,
                    const orlith::GlyphPtr& glyph, const QString& label,
                    std::function<void()> action, engine::KeyPtr k) {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const orlith::Color raised = orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceContext::raisedSurfaceLevel(context), scheme);
    orlith::IconButton::Options o;
    o.onPressed = std::move(action);
    o.icon = inviteGlyph(glyph, 22);
    o.tooltip = label;
    engine::BoxDecoration d;
    d.color = orlith::toEngineColor(raised);
    d.borderRadius = engine::Radius::circular(16);
    // Sets a minimum of 52 each way and no maximum; the SizedBox put around the tile further down
    // then holds it at exactly 52 x 52.
    ViewPtr button = make<engine::ConstrainedBox>(
        engine::BoxConstraints(52, engine::kInfinity, 52, engine::kInfinity),
        make<engine::DecoratedBox>(
            d, make<engine::Center>(make<orlith::IconButton>(o, std::move(k)))));
    // The key goes around the tile alone and not the caption, so the rectangle that share() reads
    // through it is that of the tile.
    if (anchor)
        button = make<engine::KeyedSubtree>(button, anchor);
    engine::Text::Options caption;
    caption.style = simpleTextStyleOf(context, SimpleTextStyle::caption);
    caption.align = engine::TextAlign::center;
    caption.maxLines = 2;
    caption.overflow = engine::TextOverflow::ellipsis;
    return inviteColumn({make<engine::Center>(make<engine::SizedBox>(52.0, 52.0, button)),
                         make<engine::Text>(label, caption)},
                        6);
}

// Owns the two keys through which render() and share() find their laid-out boxes, and a flag that
// jobs share so they can tell whether the page still exists.
class InvitePosterPageState final : public engine::State<InvitePosterPage> {
public:
    // A waiting job holds its own copy of this pointer, so it can read the false even after the
    // state has been destroyed.
    void dispose() override { *alive_ = false; }

    ViewPtr build(engine::BuildContext& context) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformInviteOverview& overview = view().overview;
        const double top = orlith::BuildContextExtension::appBarInset(context) + 12;
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        // Gives back an empty function while a job runs. `busy_` changes through setState, so the
        // tiles are rebuilt and switch both off and on again.
        auto enabled = [this](std::function<void()> fn) -> std::function<void()> {
            if (busy_)
                return {};
            return fn;
        };
        // The copy actions capture these strings by value and so need nothing from the state when
        // they run.
        const QString link = QString::fromStdString(overview.link);
        const QString code = QString::fromStdString(overview.code);
        // Scaled as a whole to fit: the boundary inside keeps the poster's own 300 x 500.
        ViewPtr poster = make<engine::FittedBox>(
            make<engine::RepaintBoundary>(make<InvitePoster>(overview), captureKey_));
        std::vector<ViewPtr> actions{
            make<engine::Expanded>(shareAction(context, nullptr, InviteGlyphs::download(),
                                               l10n.inviteSaveImage(), enabled([this] { save(); }),
                                               vkey("invite-poster-save"))),
            make<engine::Expanded>(shareAction(
                context, nullptr, MeGlyphs::link(), l10n.inviteCopyLink(),
                enabled([link] { copyInviteText(link); }), vkey("invite-poster-copy-link"))),
            make<engine::Expanded>(shareAction(
                context, nullptr, MeGlyphs::copy(), l10n.inviteCopyCode(),
                enabled([code] { copyInviteText(code); }), vkey("invite-poster-copy-code"))),
            make<engine::Expanded>(shareAction(context, anchorKey_, InviteGlyphs::share(),
                                               l10n.more(), enabled([this] { share(); }),
                                               vkey("invite-poster-share"))),
        };
        // The title is centred over the actions, as they are under the poster.
        engine::Text::Options title;
        title.style = simpleTextStyleOf(context, SimpleTextStyle::body, false, true);
        title.align = engine::TextAlign::center;
        // The tiles share at most 480 of width, which keeps them together under the poster in a
        // wide window.
        ViewPtr shareTo = make<engine::Center>(make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, 480, 0, engine::kInfinity),
            inviteColumn({make<engine::Text>(l10n.inviteShareTo(), title),
                          engine::row(std::move(actions),
                                      engine::rowConfig(engine::MainAxisAlignment::start,
                                                        engine::CrossAxisAlignment::start,
                                                        engine::MainAxisSize::max, 8))},
                         14)));
        // The lower part takes the height it needs and the poster gets the rest, scaled to fit
        // inside it.
        ViewPtr body = engine::column(
            {make<engine::Expanded>(
                 make<engine::Padding>(engine::EdgeInsets{24, top, 24, 12}, poster)),
             make<engine::Padding>(engine::EdgeInsets{24, 0, 24, bottom + 20}, shareTo)},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch));
        return make<Scaffold>(body, l10n.invitePosterTitle());
    }

private:
    std::optional<QByteArray> render() const {
        return captureBoundaryPng(captureKey_->currentContext(), InvitePoster::kPixelRatio);
    }

    // The tiles go dead only after a rebuild, so the test here also drops a second call that
    // arrives before it.
    void run(std::function<base::Task<void>()> job) {
        if (busy_)
            return;
        setState([&] { busy_ = true; });
        runJob(weak(this), alive_, std::move(job)).detach();
    }
    // Static, so that it has no `this`: everything it uses after the wait is held by value in the
    // coroutine's own frame.
    static base::Task<void> runJob(engine::WeakRef<InvitePosterPageState> self,
                                   std::shared_ptr<bool> alive,
                                   std::function<base::Task<void>()> job) {
        // Keeping the exception lets a job that throws at once and one that fails after waiting
        // end in the same way: first the banner, then the flag.
        std::exception_ptr failure;
        try {
            // `job` is a parameter and lives as long as this coroutine. That matters because the
            // lambda coroutine reads its captures from that closure object, which must outlast the
            // wait.
            base::Task<void> running = job();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        // The banner goes through the app's command shell and comes before the test for the page,
        // so a failure is still reported after the page has been closed.
        if (failure)
            commandShell().showBanner(platformErrorText(failure), BannerLevel::error);
        // setState is for a live state only, so the flag and the weak reference are both tested
        // first; a closed page has no tiles left to turn on.
        if (*alive && self)
            self->setState([&] { self->busy_ = false; });
    }

    // The bytes, the name and the translated message are taken now, while the context can be used.
    // The lambda holds copies, so the dialog may outlive the page.
    void save() {
        std::optional<QByteArray> bytes = render();
        const QString name = invitePosterFileName(view().overview.code);
        const QString saved = AppLocalizations::of(context()).inviteImageSaved();
        run([bytes, name, saved]() -> base::Task<void> {
            if (!bytes)
                co_return;
            const InvitePosterServices& services = invitePosterServices();
            base::Task<std::optional<QString>> dialog = services.saveFile
                                                            ? services.saveFile(name, *bytes)
                                                            : picker().saveFile(name, *bytes);
            const std::optional<QString> location = co_await std::move(dialog);
            // Without a location nothing is announced, so the message of success depends on a file
            // having been chosen.
            if (location)
                commandShell().showBanner(saved, BannerLevel::info);
        });
    }

    void share() {
        platform::ShareRequest request;
        request.text = inviteShareText(AppLocalizations::of(context()), view().overview);
        // Gives the sheet the share tile's rectangle in global coordinates, as some platforms open
        // it next to its source. If the tile has no laid-out box, the request goes out without an
        // anchor.
        if (engine::BuildContext* anchor = anchorKey_->currentContext()) {
            auto* box = dynamic_cast<engine::RenderBox*>(anchor->findRenderObject());
            if (box && box->hasSize())
                request.anchor = engine::Rect(box->localToGlobal(engine::Offset()), box->size());
        }
        // The picture is optional: when the capture gives none, the text is shared alone.
        if (std::optional<QByteArray> bytes = render())
            request.files.push_back(
                {*bytes, QStringLiteral("image/png"), invitePosterFileName(view().overview.code)});
        run([request]() -> base::Task<void> {
            // The local shared pointer keeps the sheet alive during the wait, even if the service
            // is replaced meanwhile.
            std::shared_ptr<platform::ShareSheet> sheet = invitePosterServices().shareSheet;
            if (!sheet)
                sheet = platform::systemShareSheet();
            base::Task<platform::ShareResult> shared = sheet->share(request);
            // Awaited only for its end or its exception; the result itself is not read, so no
            // banner follows a completed share.
            co_await std::move(shared);
        });
    }

    bool busy_ = false;
    // Both keys are made once with the state and not in build(), so they name the same subtrees
    // across rebuilds.
    std::shared_ptr<const engine::GlobalKey<>> captureKey_ = engine::globalKey();
    std::shared_ptr<const engine::GlobalKey<>> anchorKey_ = engine::globalKey();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> InvitePosterPage::createState() const {
    return std::make_shared<InvitePosterPageState>();
}

}  // namespace velquin
