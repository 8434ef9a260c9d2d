/*
 * Sends the reward requests through the shared PlatformApi and turns the answers into typed
 * records. Each method is a coroutine that packs the token and its parameters into a PlatformCall,
 * awaits the transport and gives the JSON to readData; the three agent ledgers get a PlatformPage
 * instead and use readPlatformAgentPage. Strings are taken by value, so they live in the coroutine
 * frame and do not depend on the caller's variables after a suspension. Nothing is cached between
 * calls.
 */
#include "app/common/platform_reward_api.h"

namespace velquin {
namespace {

using base::Json;

// Without a body argument call.data stays empty, which is how the plain reads differ from
// drawLottery's call.
PlatformCall callWith(std::string token, base::CancellationToken cancel = {},
                      std::optional<Json> body = std::nullopt) {
    PlatformCall call;
    call.token = std::move(token);
    call.cancel = std::move(cancel);
    call.data = std::move(body);
    return call;
}

// Takes no cancellation token, so PlatformCall's default one stays in place. The application, the
// domain change and the withdrawal use it, and their callers have no way to pass a token that
// would cancel them midway.
PlatformCall postWith(std::string token, Json body) {
    PlatformCall call;
    call.token = std::move(token);
    call.data = std::move(body);
    return call;
}

// The lambda gives parsePlatformRecord a reader with exactly one argument, which also works for a
// record whose fromJson has further defaulted parameters.
template <class T>
T readData(const Json& data) {
    return parsePlatformRecord<T>([](const Json& j) { return T::fromJson(j); }, data);
}

}  // namespace

base::Task<PlatformInviteOverview> PlatformRewardApi::inviteRewardOverview(std::string token,
                                                                           Cancel cancel) {
    const Json data =
        co_await api_.request("user/invite/reward/overview", callWith(std::move(token), cancel));
    co_return readData<PlatformInviteOverview>(data);
}

base::Task<PlatformInviteRecordPage> PlatformRewardApi::inviteRewardRecords(std::string token,
                                                                            int page) {
    PlatformCall call = callWith(std::move(token));
    call.query = {{"current", std::to_string(page)}, {"page_size", "20"}};
    // This is the one call here made with send. The reader receives what send returns, so
    // PlatformInviteRecordPage::fromJson has to match that shape and not the data that request
    // yields.
    const Json envelope = co_await api_.send("user/invite/reward/records", std::move(call));
    co_return readData<PlatformInviteRecordPage>(envelope);
}

base::Task<PlatformLotteryState> PlatformRewardApi::lottery(std::string token, Cancel cancel) {
    const Json data = co_await api_.request("user/lottery", callWith(std::move(token), cancel));
    co_return readData<PlatformLotteryState>(data);
}

base::Task<PlatformLotteryHistoryPage> PlatformRewardApi::lotteryHistory(std::string token,
                                                                         int page, Cancel cancel) {
    PlatformCall call = callWith(std::move(token), cancel);
    // The paging parameters are named differently from those of inviteRewardRecords, which sends
    // current and page_size. The names belong to the endpoint and cannot be shared between the
    // two.
    call.query = {{"page", std::to_string(page)}, {"per_page", "20"}};
    const Json data = co_await api_.request("user/lottery/history", std::move(call));
    co_return readData<PlatformLotteryHistoryPage>(data);
}

// The request id comes from the caller and is sent unchanged, and one call makes one request with
// no retry at this level. A caller that repeats a draw therefore decides itself whether the repeat
// carries the same id.
base::Task<PlatformLotteryDrawResult> PlatformRewardApi::drawLottery(std::string token,
                                                                     std::string requestId,
                                                                     Cancel cancel) {
    Json body = Json::object();
    body["request_id"] = std::move(requestId);
    const Json data = co_await api_.request("user/lottery/draw",
                                            callWith(std::move(token), cancel, std::move(body)));
    co_return readData<PlatformLotteryDrawResult>(data);
}

base::Task<PlatformAgentOverview> PlatformRewardApi::agentOverview(std::string token,
                                                                   Cancel cancel) {
    const Json data =
        co_await api_.request("user/agent/overview", callWith(std::move(token), cancel));
    co_return readData<PlatformAgentOverview>(data);
}

base::Task<PlatformAgentSlugCheck> PlatformRewardApi::agentSlugCheck(std::string token,
                                                                     std::string slug,
                                                                     Cancel cancel) {
    PlatformCall call = callWith(std::move(token), cancel);
    call.query = {{"slug", std::move(slug)}};
    const Json data = co_await api_.request("user/agent/slug/check", std::move(call));
    co_return readData<PlatformAgentSlugCheck>(data);
}

// The answer is read as the same record that agentOverview returns, so a caller can show the new
// state without a second request.
base::Task<PlatformAgentOverview> PlatformRewardApi::agentApply(std::string token, std::string slug,
                                                                std::string contact,
                                                                std::string channelNote) {
    Json body = Json::object();
    body["slug"] = std::move(slug);
    body["contact"] = std::move(contact);
    body["channel_note"] = std::move(channelNote);
    const Json data =
        co_await api_.request("user/agent/apply", postWith(std::move(token), std::move(body)));
    co_return readData<PlatformAgentOverview>(data);
}

base::Task<PlatformAgentOverview> PlatformRewardApi::agentChangeDomain(std::string token,
                                                                       std::string slug) {
    Json body = Json::object();
    body["slug"] = std::move(slug);
    const Json data = co_await api_.request("user/agent/domain/change",
                                            postWith(std::move(token), std::move(body)));
    co_return readData<PlatformAgentOverview>(data);
}

base::Task<PlatformAgentPage<PlatformAgentCommission>> PlatformRewardApi::agentCommissions(
    std::string token, int page, std::optional<PlatformAgentCommissionStatus> status,
    Cancel cancel) {
    // Without a status the list stays empty and no status parameter is passed on, which is
    // different from sending an empty one.
    QueryParameters filters;
    if (status)
        filters.emplace_back("status", wireWord(*status));
    const PlatformPage p = co_await api_.requestPage(
        "user/agent/commissions", page, callWith(std::move(token), cancel), std::move(filters));
    co_return readPlatformAgentPage<PlatformAgentCommission>(p);
}

base::Task<PlatformAgentPage<PlatformAgentInvitee>> PlatformRewardApi::agentInvitees(
    std::string token, int page, std::optional<PlatformAgentInviteeStatus> status, Cancel cancel) {
    QueryParameters filters;
    if (status)
        filters.emplace_back("status", wireWord(*status));
    // The status word travels as an extra filter beside the page number. requestPage returns the
    // raw items, and their conversion to records happens in the next step, where one unreadable
    // item fails the whole page.
    const PlatformPage p = co_await api_.requestPage(
        "user/agent/invitees", page, callWith(std::move(token), cancel), std::move(filters));
    co_return readPlatformAgentPage<PlatformAgentInvitee>(p);
}

base::Task<PlatformAgentPage<PlatformAgentWithdrawal>> PlatformRewardApi::agentWithdrawals(
    std::string token, int page, Cancel cancel) {
    const PlatformPage p = co_await api_.requestPage("user/agent/withdrawals", page,
                                                     callWith(std::move(token), cancel));
    co_return readPlatformAgentPage<PlatformAgentWithdrawal>(p);
}

// The amount goes out as the integer it came in as; a caller holding a decimal figure has to
// convert it first.
base::Task<PlatformAgentWithdrawal> PlatformRewardApi::agentWithdraw(std::string token,
                                                                     std::string address,
                                                                     int64_t amountFen) {
    Json body = Json::object();
    body["amount"] = amountFen;
    body["address"] = std::move(address);
    const Json data =
        co_await api_.request("user/agent/withdraw", postWith(std::move(token), std::move(body)));
    co_return readData<PlatformAgentWithdrawal>(data);
}

}  // namespace velquin
