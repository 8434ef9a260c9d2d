// A change notifier's round: every listener present when it starts runs once, in the order
// added; one added meanwhile waits for the next round, one removed meanwhile (itself or
// another) is skipped, with few listeners and with many.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/listenable.h"

namespace engine {
namespace {

class Notifier final : public ChangeNotifier {
public:
    using ChangeNotifier::notifyListeners;
};

TEST(ChangeNotifierTest, ListenersAddedOrRemovedDuringARoundWaitOrAreSkipped) {
    for (int count : {3, 40}) {
        Notifier n;
        std::vector<std::string> ran;
        std::vector<ListenerId> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(n.addListener([&, i] {
                ran.push_back(std::to_string(i));
                if (i == 0) {
                    n.removeListener(ids[0]);  // itself, while it runs
                    n.removeListener(ids[1]);  // one not reached yet
                    n.addListener([&] { ran.push_back("late"); });
                }
            }));
        }
        std::vector<std::string> first{"0"}, second;
        for (int i = 2; i < count; ++i) {
            first.push_back(std::to_string(i));
            second.push_back(std::to_string(i));
        }
        second.push_back("late");
        n.notifyListeners();
        EXPECT_EQ(ran, first) << count;
        ran.clear();
        n.notifyListeners();
        EXPECT_EQ(ran, second) << count;
    }
}

}  // namespace
}  // namespace engine
