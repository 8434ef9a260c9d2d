/*
 * Checks that lines logged through commonPrint go to the log sink and, while a target is attached,
 * also to the target's list, and that compactError gives short texts for errors. The log target is
 * shared state, so each CommonPrint test installs a local one with setTarget, logs, and puts the
 * previous one back before the local object dies. RecordingLogSink captures the sink side, and
 * VirtualLoop supplies the clock and the thread on which lines from workers are added.
 */
#include "app/common/util/print.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <stdexcept>

#include <thread>
#include "app/models/fixed_list.h"
#include "base/virtual_loop.h"
#include "base/worker.h"

namespace {

// addLog fills this by position, so the order of the fields matters.
struct Entry {
    base::LogLevel level;
    std::string payload;
    std::string dateTime;
};

// Stands in for the state layer: the attached flag and a 5,000-entry list.
class FakeTarget : public velquin::AppLogTarget {
public:
    bool isAttached = false;
    // append returns the list that includes the new entry, so addLog has to assign the result
    // back.
    velquin::FixedList<Entry> logs{5000};
    // Set anew by each addLog call, so it holds the thread of the latest one.
    std::thread::id addedOn;

    bool attached() const override { return isAttached; }
    void addLog(base::LogLevel level, const std::string& payload,
                const std::string& dateTime) override {
        logs = logs.append({level, payload, dateTime});
        addedOn = std::this_thread::get_id();
    }
};

TEST(CommonPrint, LinesReachTheInAppListOnlyAfterAttach) {
    base::RecordingLogSink out;
    base::VirtualLoop loop;
    FakeTarget target;
    auto* previous = velquin::CommonPrint::setTarget(&target);
    velquin::commonPrint.log("starting");
    target.isAttached = true;
    velquin::commonPrint.log("ready", base::LogLevel::warning);
    // The cast gives the null a character pointer type. It must be logged as the word "null" and
    // not be dereferenced.
    velquin::commonPrint.log(static_cast<const char*>(nullptr), base::LogLevel::debug);
    velquin::CommonPrint::setTarget(previous);

    EXPECT_EQ(out.lines(),
              (std::vector<base::RecordingLogSink::Line>{{base::LogLevel::info, "[APP] starting"},
                                                         {base::LogLevel::warning, "[APP] ready"},
                                                         {base::LogLevel::debug, "[APP] null"}}));
    // Three lines reached the sink but only two the list: "starting" came before the attach and is
    // not added afterwards.
    ASSERT_EQ(target.logs.size(), 2u);
    EXPECT_EQ(target.logs[0].payload, "[APP] ready");
    EXPECT_EQ(target.logs[0].level, base::LogLevel::warning);
    EXPECT_EQ(target.logs[1].level, base::LogLevel::debug);
    const std::string& when = target.logs[0].dateTime;
    // The pattern yyyy-MM-dd HH:mm:ss gives 10 + 1 + 8 = 19 characters. The expected text also
    // goes through local time, so the check holds in any time zone.
    EXPECT_EQ(when.size(), 19u);
    EXPECT_EQ(when, QDateTime::fromMSecsSinceEpoch(base::VirtualLoop::kDefaultWallStart)
                        .toLocalTime()
                        .toString("yyyy-MM-dd HH:mm:ss")
                        .toStdString());
}

TEST(CommonPrint, LinesFromWorkersReachTheListOnTheUiThread) {
    base::RecordingLogSink out;
    base::VirtualLoop loop;
    FakeTarget target;
    target.isAttached = true;
    auto* previous = velquin::CommonPrint::setTarget(&target);
    auto job = [] { velquin::commonPrint.log("from a worker"); };
    auto t = base::onWorker(job);
    loop.run(t);
    velquin::CommonPrint::setTarget(previous);
    ASSERT_EQ(target.logs.size(), 1u);
    EXPECT_EQ(target.logs[0].payload, "[APP] from a worker");
    EXPECT_EQ(target.addedOn, std::this_thread::get_id());
    EXPECT_TRUE(out.contains("[APP] from a worker"));
}

TEST(CommonPrint, TheInAppListKeepsTheNewest5000) {
    base::RecordingLogSink out;
    FakeTarget target;
    target.isAttached = true;
    auto* previous = velquin::CommonPrint::setTarget(&target);
    // The 5001 lines "0" to "5000" are one more than the list holds, so "0" falls out and index 0
    // is "1".
    for (int i = 0; i < 5001; ++i) {
        velquin::commonPrint.log(std::to_string(i));
    }
    velquin::CommonPrint::setTarget(previous);
    EXPECT_EQ(target.logs.size(), 5000u);
    EXPECT_EQ(target.logs[0].payload, "[APP] 1");
}

TEST(CommonPrint, AThrowingTargetNeverReachesTheCaller) {
    base::RecordingLogSink out;
    // Reports itself attached, so that logging gets as far as the throwing addLog.
    struct Broken : velquin::AppLogTarget {
        bool attached() const override { return true; }
        void addLog(base::LogLevel, const std::string&, const std::string&) override {
            throw std::runtime_error("disposed");
        }
    } broken;
    auto* previous = velquin::CommonPrint::setTarget(&broken);
    EXPECT_NO_THROW(velquin::commonPrint.log("x"));
    velquin::CommonPrint::setTarget(previous);
    EXPECT_TRUE(out.contains("[APP] x"));
}

// Carries the same error in two forms: a plain exception whose text is "http failed", and a
// description with kind and optional status.
class FakeHttpError : public std::runtime_error, public velquin::HttpErrorDescription {
public:
    FakeHttpError(std::string kind, std::optional<int> status)
        : std::runtime_error("http failed"), kind_(std::move(kind)), status_(status) {}
    std::string errorTypeWord() const override { return "HttpException"; }
    std::string failureKindName() const override { return kind_; }
    std::optional<int> httpStatus() const override { return status_; }

private:
    std::string kind_;
    std::optional<int> status_;
};

TEST(CompactError, HttpErrorsAreShortOthersKeepTheirText) {
    EXPECT_EQ(velquin::compactError(FakeHttpError("badResponse", 502)),
              "HttpException(badResponse, HTTP 502)");
    EXPECT_EQ(velquin::compactError(FakeHttpError("connectionTimeout", std::nullopt)),
              "HttpException(connectionTimeout)");
    EXPECT_EQ(velquin::compactError(std::runtime_error("plain")), "plain");
    EXPECT_EQ(velquin::compactError(std::make_exception_ptr(FakeHttpError("cancelled", 404))),
              "HttpException(cancelled, HTTP 404)");
    // A thrown int has no message to show, so a fixed text stands in for it.
    EXPECT_EQ(velquin::compactError(std::make_exception_ptr(42)), "unknown error");
    // The kind "unknown" with no status says nothing useful, so the exception's own text is added,
    // unlike connectionTimeout above.
    EXPECT_EQ(velquin::compactError(FakeHttpError("unknown", std::nullopt)),
              "HttpException(unknown, http failed)");
}

}  // namespace
