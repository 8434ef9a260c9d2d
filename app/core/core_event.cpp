#include "app/core/core_event.h"

#include <exception>

#include "app/common/util/json_read.h"
#include "app/common/util/print.h"
#include "base/executor.h"

namespace velquin {

base::Json CoreEvent::toJson() const {
    base::Json out = base::Json::object();
    out["type"] = std::string(enumWord(type));
    out["data"] = data;
    return out;
}

CoreEvent CoreEvent::fromJson(const base::Json& json) {
    if (!json.is_object())
        throwTypeError("", "Map", json);
    const base::Json* type = jsonField(json, "type");
    if (!type)
        throw JsonReadError("Core event without \"type\"");
    CoreEvent event;
    event.type = enumFromJson<CoreEventType>(*type, "type");
    auto it = json.find("data");
    event.data = it == json.end() ? base::Json() : *it;
    return event;
}

std::string CoreEvent::toString() const {
    return "CoreEvent(type: " + std::string(enumWord(type)) + ", data: " + data.dump() + ")";
}

std::vector<CoreEvent> coreEventsFromData(const base::Json& arguments) {
    std::vector<CoreEvent> events;
    auto readOne = [&events](const base::Json& element) {
        if (!element.is_object())
            return;
        try {
            events.push_back(CoreEvent::fromJson(element));
        } catch (const std::exception& e) {
            commonPrint.log(std::string("Unable to parse Core event: ") + e.what(),
                            base::LogLevel::error);
        }
    };
    if (arguments.is_array()) {
        for (const auto& element : arguments)
            readOne(element);
    } else {
        readOne(arguments);
    }
    return events;
}

namespace {

std::map<std::string, TrafficCounters> readRequestTraffic(const base::Json& data) {
    const base::Json& list = jsonToArray(data, "data");
    std::map<std::string, TrafficCounters> out;
    for (const auto& item : list) {
        const base::Json& entry = jsonToObject(item, "data");
        const base::Json* id = jsonField(entry, "id");
        if (!id)
            throw JsonReadError("Traffic entry without \"id\"");
        const base::Json* upload = jsonField(entry, "upload");
        const base::Json* download = jsonField(entry, "download");
        if (!upload || !download)
            throw JsonReadError("Traffic entry without counters");
        out[jsonToString(*id, "id")] = {jsonToInt(*download, "download"),
                                        jsonToInt(*upload, "upload")};
    }
    return out;
}

const std::string& readText(const base::Json& data) {
    return jsonToString(data, "data");
}

}  // namespace

void dispatchCoreEvent(const CoreEvent& event, CoreEventListener& listener) {
    const base::Json& data = event.data;
    switch (event.type) {
        case CoreEventType::log:
            listener.onLog(Log::fromJson(jsonToObject(data, "data")));
            break;
        case CoreEventType::delay:
            listener.onDelay(delayFromJson(jsonToObject(data, "data")));
            break;
        case CoreEventType::request:
            listener.onRequest(TrackerInfo::fromJson(jsonToObject(data, "data")));
            break;
        case CoreEventType::requestTraffic:
            listener.onRequestTraffic(readRequestTraffic(data));
            break;
        case CoreEventType::dns:
            listener.onDns(DnsQuery::fromJson(jsonToObject(data, "data")));
            break;
        case CoreEventType::loaded:
            listener.onLoaded(readText(data));
            break;
        case CoreEventType::crash:
            listener.onCrash(readText(data));
            break;
        case CoreEventType::geoUpdate: {
            const base::Json& o = jsonToObject(data, "data");
            const base::Json* type = jsonField(o, "type");
            const base::Json* updating = jsonField(o, "updating");
            if (!type || !updating)
                throw JsonReadError("Geo update without \"type\" or \"updating\"");
            listener.onGeoUpdate(jsonToString(*type, "type"), jsonToBool(*updating, "updating"),
                                 readBool(o, "skipped", false), readOptString(o, "error"));
            break;
        }
        case CoreEventType::routeChanged:
            listener.onRouteChanged(routeSnapshotFromJson(jsonToObject(data, "data")));
            break;
        case CoreEventType::dialerLoop:
            listener.onDialerLoop(readText(data));
            break;
    }
}

CoreEventManager::CoreEventManager() {
    subscription_ = stream_.listen([this](const CoreEvent& event) { dispatch(event); });
}

void CoreEventManager::sendEvent(CoreEvent event) {
    // Delivered after the current task, like a stream's asynchronous delivery.
    if (auto* executor = base::Executor::currentOrNull()) {
        executor->post([this, event = std::move(event)] { stream_.publish(event); });
    } else {
        stream_.publish(event);
    }
}

void CoreEventManager::sendMessage(const base::Json& arguments) {
    for (auto& event : coreEventsFromData(arguments))
        sendEvent(std::move(event));
}

void CoreEventManager::addListener(CoreEventListener* listener) {
    if (listener)
        listeners_.push_back(listener);
}

void CoreEventManager::removeListener(CoreEventListener* listener) {
    std::erase(listeners_, listener);
}

void CoreEventManager::dispatch(const CoreEvent& event) {
    const auto listeners = listeners_;
    for (auto* listener : listeners) {
        try {
            dispatchCoreEvent(event, *listener);
        } catch (const std::exception& e) {
            commonPrint.log("Unable to dispatch Core event " + std::string(enumName(event.type)) +
                                ": " + e.what(),
                            base::LogLevel::error);
        } catch (...) {
            commonPrint.log("Unable to dispatch Core event " + std::string(enumName(event.type)) +
                                ": unknown error",
                            base::LogLevel::error);
        }
    }
}

CoreEventManager& coreEventManager() {
    static CoreEventManager* manager = new CoreEventManager();
    return *manager;
}

}  // namespace velquin
