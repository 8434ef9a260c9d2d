#pragma once
// StoreAction saves the settings shortly after they change.

#include "app/providers/actions/setup.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class StoreAction : public reactive::Notifier<Empty> {
public:
    void savePreferencesDebounce();

protected:
    Empty build(reactive::Ref&) override { return {}; }

private:
    base::Task<void> save();
};

extern const reactive::NotifierProvider<StoreAction> storeActionProvider;

}  // namespace velquin
