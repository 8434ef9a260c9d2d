#pragma once
// UpdatingAction drops the "updating" marks of core work that never reported back.

#include <map>
#include <memory>
#include <string>

#include "app/providers/actions/setup.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

class UpdatingAction : public reactive::Notifier<Empty> {
public:
    static constexpr base::Millis kSweepInterval{30000};
    static constexpr base::Millis kStaleAge{180000};

protected:
    Empty build(reactive::Ref& ref) override;

private:
    void sweep();
    void cancelSweep();

    std::unique_ptr<base::Timer> sweepTimer_;
    std::map<std::string, base::Millis> ages_;
};

extern const reactive::NotifierProvider<UpdatingAction> updatingActionProvider;

}  // namespace velquin
