/*
 * Turns the raw query string of a request into checked options, and masks its auth values for
 * logs. Parse cuts the string into parameters, decodes each one, and gathers the ordering and
 * filtering values in a Query that joins the options only when orderBy is given. Checks that
 * involve several parameters wait until the whole string has been read, because parameters may
 * come in any order. Redact walks the string on its own and leaves the text around the masked
 * values as it came.
 */
#include "server/RequestOptions.h"

#include "server/PercentDecoding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Server {

using nlohmann::json;

namespace {

struct Parameter {
    std::string_view rawName;
    std::string_view rawValue;
};

// Cuts before decoding, so an encoded "%26" or "%3D" stays inside its value. Empty parts are
// dropped and a part without "=" gets an empty value: "a=1&&b" gives a with "1" and b with "". The
// views point into `rawQuery`, which must outlive them.
std::vector<Parameter> Split(std::string_view rawQuery)
{
    std::vector<Parameter> parameters;
    size_t start = 0;
    while (start < rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string_view::npos)
            end = rawQuery.size();
        std::string_view part = rawQuery.substr(start, end - start);
        if (!part.empty()) {
            size_t equals = part.find('=');
            if (equals == std::string_view::npos)
                parameters.push_back({ part, {} });
            else
                parameters.push_back({ part.substr(0, equals), part.substr(equals + 1) });
        }
        start = end + 1;
    }
    return parameters;
}

Engine::Result<uint32_t> ParseLimit(const std::string& name, const std::string& value)
{
    // Ten digits are enough for the largest limit, 2147483647, and keep std::stoull from
    // overflowing. Signs and leading spaces must be refused here because std::stoull would accept
    // them.
    if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos)
        return Engine::MakeError(name + " must be a positive integer");
    uint64_t number = std::stoull(value);
    if (number == 0 || number > 0x7FFFFFFF)
        return Engine::MakeError(name + " must be a positive integer");
    return uint32_t(number);
}

Engine::Result<json> ParseBound(const std::string& name, const std::string& value)
{
    // With exceptions turned off, malformed text, such as an empty value, comes back as a
    // discarded value instead of throwing.
    json bound = json::parse(value, nullptr, false);
    if (bound.is_discarded() || bound.is_object() || bound.is_array())
        return Engine::MakeError(name + " must be a JSON string, number, boolean or null");
    // A whole float becomes an integer: 3.0 is kept as 3, while 3.5 stays a float. Up to 2^53 a
    // double holds each integer exactly, and the limit also keeps the cast within int64_t.
    if (bound.is_number_float() && std::floor(bound.get<double>()) == bound.get<double>()
        && std::fabs(bound.get<double>()) <= 9007199254740992.0)
        bound = int64_t(bound.get<double>());
    if (bound.is_number_unsigned())
        bound = bound.get<double>();
    return bound;
}

}

Engine::Result<RequestOptions> RequestOptions::Parse(std::string_view rawQuery)
{
    RequestOptions options;
    Query query;
    std::optional<std::string> orderBy;
    bool filtered = false;
    // When a parameter is repeated, the last one wins. Malformed encoding fails the request even
    // in a parameter that would otherwise be ignored.
    for (const auto& parameter : Split(rawQuery)) {
        auto name = PercentDecode(parameter.rawName);
        auto value = PercentDecode(parameter.rawValue);
        if (!name || !value)
            return Engine::MakeError("Invalid query: malformed percent-encoding");
        if (*name == "print") {
            if (*value == "pretty")
                options.print = PrintFormat::Pretty;
            else if (*value == "silent")
                options.print = PrintFormat::Silent;
            else
                return Engine::MakeError("print must be either 'pretty' or 'silent'");
        } else if (*name == "shallow") {
            if (*value != "true" && *value != "false")
                return Engine::MakeError("shallow must be either 'true' or 'false'");
            options.shallow = *value == "true";
        } else if (*name == "auth") {
            options.auth = *value;
        } else if (*name == "x-http-method-override") {
            options.methodOverride = *value;
        } else if (*name == "orderBy") {
            orderBy = *value;
        } else if (*name == "limitToFirst") {
            query.limitToFirst = KELVARA_TRY(ParseLimit(*name, *value));
            filtered = true;
        } else if (*name == "limitToLast") {
            query.limitToLast = KELVARA_TRY(ParseLimit(*name, *value));
            filtered = true;
        } else if (*name == "startAt") {
            // A bound of JSON null still counts as given: the optional then holds a null value.
            query.startAt = KELVARA_TRY(ParseBound(*name, *value));
            filtered = true;
        } else if (*name == "endAt") {
            query.endAt = KELVARA_TRY(ParseBound(*name, *value));
            filtered = true;
        } else if (*name == "equalTo") {
            query.equalTo = KELVARA_TRY(ParseBound(*name, *value));
            filtered = true;
        }
    }

    if (!orderBy) {
        if (filtered)
            return Engine::MakeError("orderBy must be defined when other query parameters are defined");
        return options;
    }
    if (options.shallow)
        return Engine::MakeError("Mixing shallow and querying parameters is not supported");
    // The value is itself JSON, so the quotes belong to it: orderBy="time" is accepted,
    // orderBy=time is not.
    json order = json::parse(*orderBy, nullptr, false);
    if (order.is_discarded() || !order.is_string())
        return Engine::MakeError("orderBy must be a valid JSON encoded path");
    const auto& orderText = order.get_ref<const std::string&>();
    if (orderText == "$key") {
        query.order = QueryOrder::Key;
    } else if (orderText == "$value") {
        query.order = QueryOrder::Value;
    } else if (orderText == "$priority") {
        return Engine::MakeError("orderBy=\"$priority\" is not supported by this server");
    } else {
        // Other texts are paths to the ordering child. The root is refused because it names no
        // child.
        auto child = DatabasePath::FromRelative(orderText);
        if (!child || child->IsRoot())
            return Engine::MakeError("orderBy must be a valid JSON encoded path");
        query.order = QueryOrder::Child;
        query.child = std::move(child.Value());
    }
    if (query.limitToFirst && query.limitToLast)
        return Engine::MakeError("limitToFirst and limitToLast cannot both be set");
    if (query.equalTo && (query.startAt || query.endAt))
        return Engine::MakeError("equalTo cannot be combined with startAt or endAt");
    // Keys are strings, so a bound of another type, JSON null included, is refused; absent bounds
    // are passed over.
    if (query.order == QueryOrder::Key) {
        for (const auto* bound : { &query.startAt, &query.endAt, &query.equalTo }) {
            if (*bound && !(*bound)->is_string())
                return Engine::MakeError("When ordering by $key, startAt, endAt and equalTo must be strings");
        }
    }
    options.query = std::move(query);
    return options;
}

std::string RequestOptions::Redact(std::string_view rawQuery)
{
    std::string redacted;
    size_t start = 0;
    // Runs once more when `start` equals the size, so that a trailing "&" survives: "a&" gives the
    // parts "a" and "" and comes out as "a&" again.
    while (start <= rawQuery.size()) {
        size_t end = std::min(rawQuery.find('&', start), rawQuery.size());
        std::string_view part = rawQuery.substr(start, end - start);
        std::string_view rawName = part.substr(0, part.find('='));
        auto name = PercentDecode(rawName);
        if (start > 0)
            redacted += '&';
        // The name is compared decoded but written as it came: "%61uth=x" becomes "%61uth=***",
        // and a bare "auth" becomes "auth=***".
        if (name && *name == "auth")
            redacted += std::string(rawName) + "=***";
        else
            redacted += part;
        start = end + 1;
    }
    return redacted;
}

}
