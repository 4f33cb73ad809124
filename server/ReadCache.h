#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Server {

// Answers to reads, kept until a write may change what they show. Answers are kept per
// location (its stored path, "players/abcd") and view (the query parameters that shaped the
// answer). A write to a location drops the answers of that location, of its ancestors and of
// its descendants before it begins, and an answer read while such a write was under way is
// not kept, so no kept answer is older than the data it shows. The least recently used
// answers go first when the budget is full. Safe to use from several threads.
class ReadCache {
public:
    static constexpr size_t DEFAULT_BUDGET_BYTES = 64 * 1024 * 1024;

    struct Answer {
        std::shared_ptr<const std::string> body;
        // Empty when it was not asked for when the answer was read.
        std::string etag;
    };

    explicit ReadCache(size_t budgetBytes = DEFAULT_BUDGET_BYTES)
        : budget(budgetBytes) { }

    std::optional<Answer> Find(const std::string& location, std::string_view view);
    // Announces a read whose answer may be kept, before the read begins. Returns its ticket,
    // or 0 when a write to the location is under way and the answer may not be kept.
    uint64_t BeginFill(const std::string& location);
    // Keeps the answer of the read that `ticket` announced, unless a write to its location
    // began meanwhile.
    void EndFill(uint64_t ticket, std::string view, std::string body, std::string etag);
    // Forgets an announced read that failed.
    void CancelFill(uint64_t ticket);

    // Around a batch of writes to `locations`: before it begins, and once it is committed or
    // rolled back.
    void WritesStarting(const std::vector<std::string>& locations);
    void WritesFinished(const std::vector<std::string>& locations);

    size_t AnswerCount() const;

private:
    struct Kept {
        std::string location;
        std::string view;
        std::shared_ptr<const std::string> body;
        std::string etag;
        size_t bytes = 0;
    };
    struct Fill {
        uint64_t ticket = 0;
        std::string location;
        bool stale = false;
    };
    using Recency = std::list<Kept>;

    void DropLocation(const std::string& location);
    void DropOverlapping(const std::string& location);
    void Forget(Recency::iterator kept);
    std::optional<Fill> TakeFill(uint64_t ticket);

    mutable std::mutex mutex;
    size_t budget;
    size_t bytes = 0;
    // Most recently used first.
    Recency recency;
    std::map<std::string, std::vector<Recency::iterator>, std::less<>> byLocation;
    std::multiset<std::string> writing;
    std::vector<Fill> fills;
    uint64_t nextTicket = 1;
};

}
