#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

enum class PrintFormat { Compact,
    Pretty,
    Silent };

enum class QueryOrder { Key,
    Value,
    Child };

// An ordered query: children ordered by key, by value or by one of their children, cut by a
// range and a limit.
struct Query {
    QueryOrder order = QueryOrder::Key;
    // The ordering child for QueryOrder::Child, e.g. "time" or "stats/best".
    DatabasePath child;
    std::optional<uint32_t> limitToFirst;
    std::optional<uint32_t> limitToLast;
    std::optional<nlohmann::json> startAt;
    std::optional<nlohmann::json> endAt;
    std::optional<nlohmann::json> equalTo;
};

// The query parameters of a request that this server understands; others are ignored, as the
// hosted database ignores parameters it does not serve.
struct RequestOptions {
    PrintFormat print = PrintFormat::Compact;
    bool shallow = false;
    std::optional<std::string> auth;
    std::optional<std::string> methodOverride;
    std::optional<Query> query;

    // Parses a raw (still percent-encoded) query string. Values that are present but wrong
    // fail with the message of a 400 answer.
    static Engine::Result<RequestOptions> Parse(std::string_view rawQuery);
    // `rawQuery` with the value of every "auth" parameter replaced by "***", for logs.
    static std::string Redact(std::string_view rawQuery);
};

}
