/*
 * Sends named events to one replaceable service, which by default appends them to a file as JSON
 * lines. The static Analytics functions share one state holding the switch and the service, and an
 * event is dropped before it reaches the service while the switch is off.
 */
#include "engine/services/Analytics.h"

#include "engine/core/Log.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"

#include <fstream>

namespace Engine {

namespace {

struct State {
    bool enabled = true;
    std::unique_ptr<IAnalytics> service = std::make_unique<JsonLinesAnalytics>();
};

State& Current()
{
    static State state;
    return state;
}

}

std::filesystem::path JsonLinesAnalytics::File() { return Device::DataDirectory() / FILE_NAME; }

void JsonLinesAnalytics::LogEvent(std::string_view name, const nlohmann::ordered_json& parameters)
{
    nlohmann::ordered_json line;
    line["name"] = std::string(name);
    // Parameters that are not an object are replaced by {}, so the field has the same shape on
    // every line.
    line["parameters"] = parameters.is_object() ? parameters : nlohmann::ordered_json::object();
    line["time"] = DateTime::Format(DateTime::Now(), "yyyy-MM-dd'T'HH:mm:ss");
    std::ofstream out(File(), std::ios::app);
    if (out)
        out << line.dump() << '\n';
    // Tested after the write, so that a failed open and a failed write both end here.
    if (!out && !warned) {
        warned = true;
        Log::Warning("Analytics: cannot append to " + File().string() + "; events are dropped");
    }
}

void Analytics::LogEvent(std::string_view name, const nlohmann::ordered_json& parameters)
{
    State& state = Current();
    if (state.enabled && state.service)
        state.service->LogEvent(name, parameters);
}

void Analytics::SetEnabled(bool enabled) { Current().enabled = enabled; }

bool Analytics::Enabled() { return Current().enabled; }

void Analytics::SetService(std::unique_ptr<IAnalytics> service)
{
    // A null argument builds a new default service, whose warning flag starts unset again.
    Current().service = service ? std::move(service) : std::make_unique<JsonLinesAnalytics>();
}

}
