/*
 * Shows a link as a QR code in a sheet and lets the user save it as a PNG or share it. Saving runs
 * the text through the matrix encoder, a painted image and PNG bytes, then hands these to the file
 * picker under a name built from the host; a failure on the way to the bytes travels up as an
 * empty optional. The sheet's state starts that work as a detached coroutine, and the two share a
 * flag that tells the coroutine whether the state may still be touched.
 */
#include "app/views/simple/agent/agent_qr_sheet.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"

#include <QBuffer>
#include <QPainter>

#include <exception>
#include <stdexcept>

#include "app/common/shell/picker.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/ui/qr_code.h"
#include "app/ui/qr_matrix.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/common.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

std::optional<QImage> agentRenderQr(const QString& text) {
    const auto matrix = QrMatrix::encode(text.toStdString());
    if (!matrix)
        return std::nullopt;
    const int n = matrix->size();
    // Four quiet modules on each side add 8 to the matrix size: a 21-module code gives (21 + 8) ×
    // 12 = 348 pixels.
    const int side = (n + 8) * 12;
    QImage image(side, side, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (matrix->dark(r, c))
                painter.fillRect((c + 4) * 12, (r + 4) * 12, 12, 12, Qt::black);
    // The painter must let go of the image before it is returned, as it still points at this local
    // object.
    painter.end();
    return image;
}

std::optional<QByteArray> agentQrPng(const QString& text) {
    const auto image = agentRenderQr(text);
    if (!image)
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into `bytes`, so an encoder that reports success but wrote
    // nothing is also treated as a failure.
    if (!image->save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Works character by character: "a.com/x" becomes "a.com-x.png". Letters and digits outside ASCII
// also turn into "-".
QString agentQrFileName(const QString& host) {
    QString name;
    for (QChar ch : host)
        name.append(ch.isLetterOrNumber() && ch.unicode() < 128        ? ch
                    : ch == QLatin1Char('.') || ch == QLatin1Char('-') ? ch
                                                                       : QLatin1Char('-'));
    // Leading dots go only after the replacement, so a host that is empty or made of dots alone
    // ends up empty here and takes the fallback name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("velquin-agent");
    return name.left(120) + QStringLiteral(".png");
}

namespace {

class QrSheetState final : public engine::State<AgentQrSheet> {
public:
    // A save may still be waiting on the picker when the sheet closes; this tells it to leave the
    // state alone.
    void dispose() override { *alive_ = false; }

    ViewPtr build(engine::BuildContext& context) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        engine::Element* self = &context;
        SimpleActionButton::Options save;
        save.busy = saving_;
        // While a save runs the button is busy and has no handler.
        if (!saving_)
            save.onPressed = [this] { this->save(); };
        SimpleActionButton::Options share;
        share.glyph = AgentGlyphs::share();
        const QString link = view().link;
        share.onPressed = [self, link] { shareAgentText(*self, link); };
        const auto equal = [](ViewPtr a, ViewPtr b) {
            return engine::row(
                {make<engine::Expanded>(std::move(a)), make<engine::Expanded>(std::move(b))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::center, engine::MainAxisSize::max,
                                  10));
        };
        const double top = orlith::BuildContextExtension::appBarInset(context);
        const double bottom = orlith::BuildContextExtension::bottomInset(context) + 20;
        ViewPtr content = engine::column(
            {make<QrCodeView>(link, 220.0, nullptr, engine::valueKey("agent-qr-code")),
             agentText(context, view().host, SimpleTextStyle::body, true),
             equal(make<SimpleActionButton>(l10n.agentQrSave(), save,
                                            engine::valueKey("agent-qr-save")),
                   make<SimpleActionButton>(l10n.agentShare(), share,
                                            engine::valueKey("agent-qr-share")))},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::center, engine::MainAxisSize::min,
                                 14));
        return make<Scaffold>(
            make<engine::CustomScrollView>(std::vector<ViewPtr>{
                make<engine::SliverPadding>(engine::EdgeInsets{20, top, 20, bottom},
                                            make<engine::SliverToBoxAdapter>(std::move(content)))}),
            l10n.agentQrTitle());
    }

private:
    // Also guards against a second call that arrives before the rebuild has removed the handler.
    void save() {
        if (saving_)
            return;
        saving_ = true;
        setState();
        run(alive_, this, view().link, view().host, AppLocalizations::of(context())).detach();
    }

    // Static, with its arguments taken by value, because it can outlive the state; `self` may be
    // used only after `*alive` has been checked.
    static base::Task<void> run(std::shared_ptr<bool> alive, QrSheetState* self, QString link,
                                QString host, AppLocalizations l10n) {
        bool failed = false;
        std::optional<QString> saved;
        try {
            const auto bytes = agentQrPng(link);
            if (!bytes)
                throw std::logic_error("QR code too long");
            saved = co_await picker().saveFile(agentQrFileName(host), *bytes);
        } catch (const std::exception&) {
            failed = true;
        }
        // An error is reported even after the sheet has closed, success only while it is open. An
        // empty result without an exception shows no banner.
        if (failed)
            commandShell().showBanner(l10n.agentQrSaveFailed(), BannerLevel::error, {});
        else if (saved && *alive)
            commandShell().showBanner(l10n.agentQrSaved(), BannerLevel::success, {});
        if (*alive) {
            self->saving_ = false;
            self->setState();
        }
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool saving_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> AgentQrSheet::createState() const {
    return std::make_shared<QrSheetState>();
}

}  // namespace velquin
