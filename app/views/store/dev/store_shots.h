#pragma once
// The Store's screens for `velquin-dev shot`: "store", "store-orders", "store-order-details"
// and "store-coupons", each over the running app and the double's plan and order switches.

#include <functional>
#include <string>
#include <vector>

#include "app/views/simple/dev/me_shots.h"
#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin::dev {

struct StoreShot {
    std::string screen;
    std::vector<std::string> states;  // the first is the default
};

const std::vector<StoreShot>& storeShots();
const StoreShot* findStoreShot(const std::string& screen);

// Sets `state` up before the page opens: the double's switches and the sign-in. False with a
// message in `error` when a step failed.
bool prepareStoreShot(const StoreShot& shot, const std::string& state,
                      reactive::Container& container, const ShotPost& post, std::string& error);
// The page of `state`, pushed over the home page.
engine::ViewPtr storeShotPage(const StoreShot& shot, const std::string& state);
// What the state does once its page shows (a tap, a sign-out); false with `error` on failure.
bool finishStoreShot(const StoreShot& shot, const std::string& state, engine::Element& root,
                     reactive::Container& container, std::string& error);

}  // namespace velquin::dev
