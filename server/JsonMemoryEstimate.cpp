#include "server/JsonMemoryEstimate.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Server {

namespace {

using nlohmann::json;

// libstdc++ keeps strings of up to 15 characters inside the string itself.
constexpr size_t SHORT_STRING = 15;
// glibc's malloc adds a header to each allocation and rounds it to 16 bytes.
constexpr size_t ALLOCATION_OVERHEAD = 16;

constexpr size_t Allocation(size_t bytes)
{
    return (bytes + ALLOCATION_OVERHEAD + 15) / 16 * 16;
}

size_t StringHeap(size_t length)
{
    return length > SHORT_STRING ? Allocation(length + 1) : 0;
}

// Counts as nlohmann::json's DOM parser allocates. A value inside an array also takes its slot
// in the array's vector, counted twice for the vector's growth by doubling.
struct Counter : json::json_sax_t {
    size_t bytes = sizeof(json);
    // For each open container, whether it is an array.
    std::vector<bool> inArray;

    bool Value(size_t extra = 0)
    {
        if (!inArray.empty() && inArray.back())
            bytes += 2 * sizeof(json);
        bytes += extra;
        return true;
    }
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& value) override { return Value(JsonMemoryEstimate::String(value.size())); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override
    {
        Value(JsonMemoryEstimate::Object());
        inArray.push_back(false);
        return true;
    }
    bool key(string_t& value) override
    {
        bytes += JsonMemoryEstimate::Member(value.size());
        return true;
    }
    bool end_object() override
    {
        inArray.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        Value(Allocation(sizeof(json::array_t)));
        inArray.push_back(true);
        return true;
    }
    bool end_array() override
    {
        inArray.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

}

size_t JsonMemoryEstimate::Object()
{
    return Allocation(sizeof(json::object_t));
}

size_t JsonMemoryEstimate::Member(size_t keyLength)
{
    // A map node: the tree's links, the key and the value.
    return Allocation(4 * sizeof(void*) + sizeof(json::string_t) + sizeof(json)) + StringHeap(keyLength);
}

size_t JsonMemoryEstimate::String(size_t length)
{
    return Allocation(sizeof(json::string_t)) + StringHeap(length);
}

size_t JsonMemoryEstimate::Of(std::string_view text)
{
    Counter counter;
    json::sax_parse(text, &counter, json::input_format_t::json, false);
    return counter.bytes;
}

}
