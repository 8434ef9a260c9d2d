#pragma once
// The app update card: the progress of a running download, then the offer to install the
// verified installer. Nothing while no update is under way.

#include <QString>

#include "app/providers/actions/common.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// The tag name up to its first "+": "v1.2.3+45" reads "v1.2.3".
QString updateVersionText(const QString& tagName);
// "v1.2.3 · 12.5MB / 80MB"; without " / " and the total while the total is unknown.
QString updateProgressText(const QString& version, const UpdateDownloading& state);

class SimpleUpdateStatus final : public reactive::ConsumerView {
public:
    explicit SimpleUpdateStatus(double bottomSpacing, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), bottomSpacing(bottomSpacing) {}
    double bottomSpacing;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
