#pragma once
// SimpleConnectionAction: the big connect button. One press connects or disconnects; the
// state shows the press in progress and the failure text of the last one.

#include "app/providers/actions/setup.h"
#include "reactive/reactive.h"

namespace velquin {

class SimpleConnectionAction : public reactive::Notifier<reactive::AsyncValue<Empty>> {
public:
    base::Task<void> toggle();

protected:
    reactive::AsyncValue<Empty> build(reactive::Ref& ref) override;

private:
    base::Task<void> press(bool connect);
};

extern const reactive::NotifierProvider<SimpleConnectionAction> simpleConnectionActionProvider;

}  // namespace velquin
