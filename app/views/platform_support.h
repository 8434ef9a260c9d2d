#pragma once
// Customer support: the live chat, an HTML page the operator's support service hands out for
// the signed-in account or a guest, shown in the embedded web view under the support origin;
// the support tickets of the service's web console, opened in the browser through a quick
// sign-in link; and the Me page's "Customer support" rows.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/task.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class PlatformApi;

// Both channels start here. The chat is shown as a side sheet (a page on a phone-sized view)
// and this completes when it is closed; the tickets open in the browser once the account's
// link arrives, and nothing opens when the account changed meanwhile or `context` is gone.
base::Task<void> showPlatformSupportPage(engine::BuildContext& context, bool tickets = false);

// The live-chat page.
class PlatformSupportPage final : public engine::StatefulView {
public:
    explicit PlatformSupportPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// "Live chat", "Support tickets" (only while the service is configured and has an origin;
// a guest signs in first) and `rows` after them, as a section titled "Customer support".
class PlatformSupportSection final : public reactive::ConsumerView {
public:
    using SectionBuilder =
        std::function<engine::ViewPtr(const QString& title, std::vector<engine::ViewPtr> rows)>;
    struct Options {
        std::optional<engine::TextStyle> rowStyle;
        std::vector<engine::ViewPtr> rows;
        SectionBuilder section;
    };
    explicit PlatformSupportSection(Options options = {}, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), options(std::move(options)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;

    // Only the rows, for a page that groups them itself.
    static std::vector<engine::ViewPtr> rowsOf(engine::BuildContext& context,
                                               reactive::ViewRef& ref,
                                               std::optional<engine::TextStyle> rowStyle);
};

// The website's support address: "website_origin" (else the current API origin) resolved
// with "/zhs/?support=1"; none when neither exists.
std::optional<QString> supportBrowserUrl(const PlatformApi& api);

// The Me page's support rows: live chat, and the tickets while the global state's service
// offers them.
std::vector<engine::ViewPtr> platformSupportRows();

}  // namespace velquin
