#pragma once
// The connection page's one-line strip of unread notices, one title at a time, the next every
// 5 s while the window is visible; and the small unread dot laid over another view.

#include <string>
#include <vector>

#include "app/common/platform_notification_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// The strip's titles: unread notices (no "banner" ones, no system items) in feed order; when
// all are read, the newest one alone. Empty: the strip takes no space.
std::vector<PlatformNotificationItem> noticeStripItems(
    const std::vector<PlatformNotificationItem>& items);

class PlatformNoticeStrip final : public reactive::ConsumerView {
public:
    explicit PlatformNoticeStrip(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// Cycles through `items`; the index is kept when the list changes and still fits.
class NoticeTicker final : public engine::StatefulView {
public:
    explicit NoticeTicker(std::vector<PlatformNotificationItem> items, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), items(std::move(items)) {}
    std::vector<PlatformNotificationItem> items;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class PlatformUnreadDot final : public engine::StatelessView {
public:
    PlatformUnreadDot(bool show, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), show(show), child(std::move(child)) {}
    bool show;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// `button` with the dot of unread replies to the account's support tickets.
engine::ViewPtr platformUnreadTicketsDot(engine::ViewPtr button);

}  // namespace velquin
