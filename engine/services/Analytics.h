#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

// Where named custom events go. Implementations run on the frame thread and must return at once.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // One event: its name and a JSON object of parameter names and values.
    virtual void LogEvent(std::string_view name, const nlohmann::ordered_json& parameters) = 0;
};

// The default service: appends one JSON line per event to analytics.jsonl in the data directory,
// {"name": ..., "parameters": {...}, "time": "yyyy-MM-ddTHH:mm:ss"} in local time. A file that
// cannot be written loses the event and logs a warning once.
class JsonLinesAnalytics : public IAnalytics {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";

    void LogEvent(std::string_view name, const nlohmann::ordered_json& parameters) override;
    // The file of the current data directory.
    static std::filesystem::path File();

private:
    bool warned = false;
};

// The process's analytics service. Events go to the JSON-lines file unless another service is
// set, and nowhere while analytics are switched off (--no-analytics).
class Analytics {
public:
    static void LogEvent(std::string_view name, const nlohmann::ordered_json& parameters = nlohmann::ordered_json::object());
    static void SetEnabled(bool enabled);
    static bool Enabled();
    // Replaces the service; none restores the default.
    static void SetService(std::unique_ptr<IAnalytics> service);
};

}
