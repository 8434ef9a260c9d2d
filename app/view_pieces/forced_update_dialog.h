#pragma once
// The dialog of a forced update: the release notes and one button that runs the update. It
// refuses every pop, so it stays until the update ends the app; a failed run says so under the
// notes and the button offers the update again.

#include <QString>

#include <functional>

#include "base/task.h"
#include "engine/views/framework.h"

namespace velquin {

class ForcedUpdateDialog final : public engine::StatefulView {
public:
    ForcedUpdateDialog(QString releaseNotes, std::function<base::Task<void>()> update,
                       QString buttonLabel, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          releaseNotes(std::move(releaseNotes)),
          update(std::move(update)),
          buttonLabel(std::move(buttonLabel)) {}
    QString releaseNotes;
    std::function<base::Task<void>()> update;
    QString buttonLabel;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
