#pragma once
// The notification centre: every notification of the operator's feed with its read mark, the
// page of one notification with its action, and the small "Important" pill. The views only
// read the feed's state, call its operations and navigate.

#include <QString>

#include <optional>
#include <string>

#include "app/common/platform_notification_records.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"
#include "reactive/views/consumer.h"

namespace velquin {

// The list; with `initialId` (a tapped system notification) that notification opens once the
// first refresh has ended, when the feed holds it.
class PlatformNotificationsPage final : public engine::StatefulView {
public:
    explicit PlatformNotificationsPage(std::optional<std::string> initialId = std::nullopt,
                                       engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), initialId(std::move(initialId)) {}
    std::optional<std::string> initialId;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The list opened from the Me page.
engine::ViewPtr platformNotificationsPage();

// One notification, looked up by id on every build, so it follows the feed.
class PlatformNotificationDetailPage final : public reactive::ConsumerView {
public:
    explicit PlatformNotificationDetailPage(std::string id, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), id(std::move(id)) {}
    std::string id;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The item's action as a text button; nothing without a usable action. A tap closes the
// current page and runs the action from the root navigator.
class NotificationActionButton final : public engine::StatelessView {
public:
    explicit NotificationActionButton(PlatformNotificationItem item, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), item(std::move(item)) {}
    PlatformNotificationItem item;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class NotificationTag final : public engine::StatelessView {
public:
    explicit NotificationTag(QString text, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)) {}
    QString text;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The text a notification shows in full: its content text, else its summary.
QString notificationBodyText(const PlatformNotificationItem& item);
// The publication date as "yyyy-MM-dd" in local time.
QString notificationDateText(const PlatformNotificationItem& item);

namespace NotificationGlyphs {
const orlith::GlyphPtr& clock();
const orlith::GlyphPtr& megaphone();
}  // namespace NotificationGlyphs

}  // namespace velquin
