#pragma once
// The rows of the lines page: a usable line (selects it), the group's automatic line (the
// core's lowest-delay choice) and a catalog line another plan unlocks (offers the store for
// that plan). One layout and one live delay cell serve all three.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_account_records.h"
#include "app/models/core_records.h"
#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppLocalizations;
class SimpleLineCatalogIndex;

// "—" without a delay, the timeout or failure text below 1, else "123 ms".
QString simpleDelayText(const AppLocalizations& l10n, std::optional<int64_t> delay);

class SimpleLineRow final : public reactive::ConsumerView {
public:
    SimpleLineRow(Group group, Proxy proxy, std::optional<PlatformLine> line,
                  std::optional<QString> extraTag, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)),
          group(std::move(group)),
          proxy(std::move(proxy)),
          line(std::move(line)),
          extraTag(std::move(extraTag)) {}
    Group group;
    Proxy proxy;
    std::optional<PlatformLine> line;
    std::optional<QString> extraTag;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

class SimpleAutoLineRow final : public reactive::ConsumerView {
public:
    SimpleAutoLineRow(Group group, Proxy proxy,
                      std::shared_ptr<const SimpleLineCatalogIndex> linesByName,
                      engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)),
          group(std::move(group)),
          proxy(std::move(proxy)),
          linesByName(std::move(linesByName)) {}
    Group group;
    Proxy proxy;
    std::shared_ptr<const SimpleLineCatalogIndex> linesByName;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

class SimpleLockedLineRow final : public reactive::ConsumerView {
public:
    SimpleLockedLineRow(PlatformLine line, bool renews, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), line(std::move(line)), renews(renews) {}
    PlatformLine line;
    bool renews;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
