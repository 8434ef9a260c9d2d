#pragma once
// What the sign-in pages share: the page frame with its wide two-column form, the brand row,
// the blocking progress card and the minimum time it stays up, the form's text field, the
// e-mail field with saved logins and mail-domain completion, the main buttons' style and the
// small sync-progress line of the account cards.
//
// Linux has no platform autofill: the fields carry their autofill hints through the kit's
// text field, and the form column is marked as one autofill group in its semantics (the
// group's name in the node's hint) so that an embedding with autofill can map them.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/task.h"
#include "engine/painting/paragraph.h"
#include "engine/text/value.h"
#include "engine/views/framework.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/typography.h"
#include "reactive/views/consumer.h"

namespace engine {
class Scheduler;
class FocusNode;
}  // namespace engine

namespace velquin {

// One offer of the e-mail field: a saved e-mail (no domain label) or the typed name completed
// with a built-in mail domain (label "@domain").
struct PlatformEmailSuggestion {
    QString email;
    std::optional<QString> domainLabel;
    bool operator==(const PlatformEmailSuggestion&) const = default;
};

// The 11 mail domains offered for completion, in their order.
const std::vector<QString>& platformMailDomains();

// Saved e-mails that contain the typed text (all of them when it is the newest one), then the
// typed name completed with the built-in domains that begin with the typed domain part.
std::vector<PlatformEmailSuggestion> platformEmailSuggestions(const QString& typed,
                                                              const std::vector<QString>& history);

// The wide two-column layout: at least 820 of width per unit of text scale.
bool platformAuthLayoutWide(double width, double textScale);

// Completes once `action` has and 1,500 ms have passed after the end of the next frame of
// `scheduler` (at once without one). The action starts at once; its error is raised only
// after that minimum.
base::Task<void> runAuthSubmission(engine::Scheduler* scheduler,
                                   std::function<base::Task<void>()> action);

// The theme's `role` style in the secondary text colour.
engine::TextStyle platformAuthMuted(engine::BuildContext& context, orlith::AppTextStyle role);

// The sign-in pages' main filled buttons.
orlith::ButtonStyle platformAuthButtonStyle(engine::BuildContext& context);

// Glyphs of the sign-in screens.
namespace PlatformAuthGlyphs {
const orlith::GlyphPtr& envelope();
const orlith::GlyphPtr& padlock();
const orlith::GlyphPtr& key();
const orlith::GlyphPtr& qrCode();
const orlith::GlyphPtr& eye();
const orlith::GlyphPtr& eyeSlash();
const orlith::GlyphPtr& devices();
const orlith::GlyphPtr& computer();
}  // namespace PlatformAuthGlyphs

// The brand mark and name in a row.
class PlatformAuthBrand final : public engine::StatelessView {
public:
    explicit PlatformAuthBrand(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The sign-in pages' frame: title, subtitle and content in a column of at most 380, beside a
// brand card when wide, in a vertical scroll view.
class PlatformAuthLayout final : public engine::StatelessView {
public:
    PlatformAuthLayout(QString title, QString subtitle, engine::ViewPtr content,
                       engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          title(std::move(title)),
          subtitle(std::move(subtitle)),
          content(std::move(content)) {}
    QString title, subtitle;
    engine::ViewPtr content;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// While busy: covers `child` with a scrim that takes every tap and a card with the mascot and
// `label`, and refuses back navigation. The child keeps its state either way.
class PlatformAuthProgress final : public engine::StatelessView {
public:
    PlatformAuthProgress(bool busy, QString label, engine::ViewPtr child,
                         engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          busy(busy),
          label(std::move(label)),
          child(std::move(child)) {}
    bool busy;
    QString label;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The filled text field of the sign-in forms; in password mode obscured with a show/hide
// toggle, without suggestions or learning.
class PlatformAuthField final : public engine::StatefulView {
public:
    struct Options {
        engine::TextEditingControllerPtr controller;
        QString hintText;
        orlith::GlyphPtr glyph;
        engine::FocusNode* focusNode = nullptr;
        bool password = false;
        std::optional<orlith::TextInputType> keyboardType;
        std::optional<orlith::TextInputAction> textInputAction;
        std::vector<QString> autofillHints;
        std::vector<engine::TextInputFormatterPtr> inputFormatters;
        std::function<void(const QString&)> onSubmitted;
        std::function<void()> onEditingComplete;
        engine::ViewPtr trailing;  // outside password mode only
    };
    explicit PlatformAuthField(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The six-digit code mailed to the address: digits only, at most six, offered one-time-code
// autofill; `trailing` is its "Send code" button.
PlatformAuthField::Options platformEmailCodeField(engine::BuildContext& context,
                                                  engine::TextEditingControllerPtr controller,
                                                  engine::ViewPtr trailing);

// The e-mail field: while it has focus and the text has suggestions, a panel under it offers
// them (arrow keys move the highlight, Enter or a tap chooses). `history` is absent while the
// saved logins load.
class PlatformEmailField final : public engine::StatefulView {
public:
    struct Options {
        engine::TextEditingControllerPtr controller;
        engine::FocusNode* focusNode = nullptr;
        std::optional<std::vector<QString>> history;
        std::function<void(const QString&)> onChosen;
        std::function<void()> onSubmitted;
        std::vector<QString> autofillHints;
    };
    explicit PlatformEmailField(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kPanelMaxHeight = 280;
};

// An activity indicator and the account sync step's label while a sync runs.
class PlatformSyncProgress final : public reactive::ConsumerView {
public:
    explicit PlatformSyncProgress(engine::Alignment alignment, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), alignment(alignment) {}
    engine::Alignment alignment;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
