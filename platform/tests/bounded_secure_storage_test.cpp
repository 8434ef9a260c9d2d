// A store that does not answer holds its callers for the limit once, not once per operation.

#include <gtest/gtest.h>

#include <deque>

#include "base/completer.h"
#include "base/virtual_loop.h"
#include "platform/bounded_secure_storage.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Every operation waits until the test answers it.
class SilentStorage final : public SecureStorage {
public:
    // The queued completer and the one awaited here share one completion, so the test resumes this
    // read by completing the copy in `answers`.
    base::Task<std::optional<std::string>> read(std::string) override {
        base::Completer<void> answer;
        answers.push_back(answer);
        co_await answer;
        co_return "value";
    }
    base::Task<void> write(std::string, std::string) override {
        base::Completer<void> answer;
        answers.push_back(answer);
        co_await answer;
    }
    // Goes through write, so a removal waits in the same queue as the other operations.
    base::Task<void> remove(std::string key) override { return write(std::move(key), ""); }

    std::deque<base::Completer<void>> answers;
};

// Turns a finished task's outcome into text: the bare message for SecureStorageUnavailable,
// "other: " and the message for another standard exception. The narrower handler has to come
// first, since its type derives from std::exception and would otherwise be caught there.
template <class T>
std::string failureOf(base::Task<T>& task) {
    try {
        task.result();
    } catch (const SecureStorageUnavailable& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "no failure";
}

TEST(BoundedSecureStorageTest, ASilentStoreFailsOnceAtTheLimitThenAtOnceUntilItAnswers) {
    base::VirtualLoop loop;
    auto inner = std::make_shared<SilentStorage>();
    BoundedSecureStorage storage(inner, 10s);

    auto first = storage.read("a");
    // Virtual time stops 1 ms short of the 10 s limit, so the next millisecond is the one that
    // must fail the read.
    loop.advance(9999ms);
    EXPECT_FALSE(first.done());
    loop.advance(1ms);
    ASSERT_TRUE(first.done());
    EXPECT_EQ(failureOf(first), "the keyring did not answer within 10 s: unlock or restart it");
    EXPECT_TRUE(storage.silent());

    // While the first one is unanswered the next ones do not reach the store nor wait.
    auto second = storage.write("b", "x");
    auto third = storage.remove("c");
    loop.runUntilIdle();
    ASSERT_TRUE(second.done());
    ASSERT_TRUE(third.done());
    EXPECT_NE(failureOf(second).find("did not answer"), std::string::npos);
    // The single entry is still the first read's: neither the write nor the removal was passed on
    // to the store.
    EXPECT_EQ(inner->answers.size(), 1u);

    // The late answer is dropped, and the store is asked again.
    inner->answers.front().complete();
    inner->answers.pop_front();
    loop.runUntilIdle();
    EXPECT_FALSE(storage.silent());
    auto fourth = storage.read("a");
    // Two seconds lie well inside the new read's own limit. The first entry was popped above, so a
    // count of one shows that this read did reach the store.
    loop.advance(2s);
    ASSERT_EQ(inner->answers.size(), 1u);
    inner->answers.front().complete();
    loop.runUntilIdle();
    ASSERT_TRUE(fourth.done());
    EXPECT_EQ(fourth.result(), std::optional<std::string>("value"));
}

TEST(BoundedSecureStorageTest, AnswersAndFailuresInTimePassUnchanged) {
    base::VirtualLoop loop;
    auto inner = std::make_shared<InMemorySecureStorage>();
    BoundedSecureStorage storage(inner, 10s);
    auto write = storage.write("k", "v");
    loop.runUntilIdle();
    write.result();
    auto read = storage.read("k");
    auto missing = storage.read("other");
    loop.runUntilIdle();
    EXPECT_EQ(read.result(), std::optional<std::string>("v"));
    EXPECT_EQ(missing.result(), std::nullopt);

    // A failure the store reports itself is an answer too: it passes through as a plain
    // SecureStorageError, hence the "other: " prefix, and does not mark the store as silent.
    inner->failing = true;
    auto failed = storage.read("k");
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(failed), "other: secure storage unavailable");
    EXPECT_FALSE(storage.silent());
}

}  // namespace
}  // namespace platform
