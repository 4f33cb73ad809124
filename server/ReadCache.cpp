/*
 * Keeps answers in one list ordered by use, with a map from location to the list's iterators for
 * lookup. A reader that misses in Find calls BeginFill, reads, then calls EndFill or CancelFill
 * with the ticket; a writer brackets its batch with WritesStarting and WritesFinished. The list,
 * the map and the byte count must change together, so the public calls take the mutex and the
 * private helpers rely on it being held.
 */
#include "server/ReadCache.h"

#include <algorithm>

namespace Server {

namespace {

// True when one location is the other or lies below it; the root ("") holds every location.
bool Overlap(std::string_view a, std::string_view b)
{
    if (a.size() > b.size())
        std::swap(a, b);
    if (a.empty())
        return true;
    // "players/ab" holds "players/ab/x" but not "players/abc", where the character after the
    // prefix is no slash.
    return b.substr(0, a.size()) == a && (b.size() == a.size() || b[a.size()] == '/');
}

// What an answer costs besides its body: the bookkeeping around it.
constexpr size_t ENTRY_OVERHEAD = 160;

}

std::optional<ReadCache::Answer> ReadCache::Find(const std::string& location, std::string_view view)
{
    std::lock_guard lock(mutex);
    auto found = byLocation.find(location);
    if (found == byLocation.end())
        return std::nullopt;
    for (Recency::iterator kept : found->second) {
        if (kept->view != view)
            continue;
        // Splicing moves the node without copying it, so the iterators in byLocation stay valid.
        recency.splice(recency.begin(), recency, kept);
        return Answer { kept->body, kept->etag };
    }
    return std::nullopt;
}

uint64_t ReadCache::BeginFill(const std::string& location)
{
    std::lock_guard lock(mutex);
    for (const auto& written : writing) {
        // Tickets start at 1, so EndFill and CancelFill find no fill for 0 and keep nothing.
        if (Overlap(written, location))
            return 0;
    }
    uint64_t ticket = nextTicket++;
    fills.push_back({ ticket, location, false });
    return ticket;
}

std::optional<ReadCache::Fill> ReadCache::TakeFill(uint64_t ticket)
{
    auto found = std::find_if(fills.begin(), fills.end(), [ticket](const Fill& fill) { return fill.ticket == ticket; });
    if (found == fills.end())
        return std::nullopt;
    Fill fill = std::move(*found);
    fills.erase(found);
    return fill;
}

void ReadCache::EndFill(uint64_t ticket, std::string view, std::string body, std::string etag)
{
    std::lock_guard lock(mutex);
    auto fill = TakeFill(ticket);
    if (!fill || fill->stale)
        return;
    size_t size = body.size() + fill->location.size() + view.size() + etag.size() + ENTRY_OVERHEAD;
    // One answer may not push out most of the others.
    if (size > budget / 4)
        return;
    // Two reads of the same view may overlap; the later one replaces the earlier answer, which
    // would otherwise stay and take up budget twice.
    if (auto found = byLocation.find(fill->location); found != byLocation.end()) {
        auto same = std::find_if(found->second.begin(), found->second.end(), [&](Recency::iterator kept) { return kept->view == view; });
        if (same != found->second.end())
            Forget(*same);
    }
    recency.push_front({ fill->location, std::move(view), std::make_shared<const std::string>(std::move(body)), std::move(etag), size });
    byLocation[fill->location].push_back(recency.begin());
    bytes += size;
    // Stops before it reaches the new answer at the front, since that takes at most a quarter of
    // the budget.
    while (bytes > budget && !recency.empty())
        Forget(std::prev(recency.end()));
}

void ReadCache::CancelFill(uint64_t ticket)
{
    std::lock_guard lock(mutex);
    TakeFill(ticket);
}

void ReadCache::Forget(Recency::iterator kept)
{
    // The map entry goes first, because finding it needs the location held in the list node.
    auto found = byLocation.find(kept->location);
    if (found != byLocation.end()) {
        std::erase(found->second, kept);
        if (found->second.empty())
            byLocation.erase(found);
    }
    bytes -= kept->bytes;
    recency.erase(kept);
}

void ReadCache::DropLocation(const std::string& location)
{
    auto found = byLocation.find(location);
    if (found == byLocation.end())
        return;
    // Leaves the vector alone while walking it; Forget would erase from it in mid-loop.
    for (Recency::iterator kept : found->second) {
        bytes -= kept->bytes;
        recency.erase(kept);
    }
    byLocation.erase(found);
}

void ReadCache::DropOverlapping(const std::string& location)
{
    // The location's ancestors, from the root down, and the location itself.
    DropLocation("");
    // For "a/b/c" this drops "a" and "a/b".
    for (size_t slash = location.find('/'); slash != std::string::npos; slash = location.find('/', slash + 1))
        DropLocation(location.substr(0, slash));
    DropLocation(location);
    // Its descendants form one key range: every key from location + "/" to location + "0",
    // since "0" follows "/" in byte order.
    auto first = location.empty() ? byLocation.begin() : byLocation.lower_bound(location + '/');
    auto last = location.empty() ? byLocation.end() : byLocation.lower_bound(location + '0');
    for (auto it = first; it != last; ++it) {
        for (Recency::iterator kept : it->second) {
            bytes -= kept->bytes;
            recency.erase(kept);
        }
    }
    byLocation.erase(first, last);
}

void ReadCache::WritesStarting(const std::vector<std::string>& locations)
{
    std::lock_guard lock(mutex);
    for (const auto& location : locations) {
        // From here until WritesFinished, BeginFill refuses overlapping reads; those already
        // announced are marked stale below, so EndFill discards their answers.
        writing.insert(location);
        DropOverlapping(location);
        for (auto& fill : fills) {
            if (Overlap(fill.location, location))
                fill.stale = true;
        }
    }
}

void ReadCache::WritesFinished(const std::vector<std::string>& locations)
{
    std::lock_guard lock(mutex);
    for (const auto& location : locations) {
        // Erases one entry by iterator: erasing by value would also remove the mark of another
        // batch that is still writing the same location.
        auto found = writing.find(location);
        if (found != writing.end())
            writing.erase(found);
    }
}

size_t ReadCache::AnswerCount() const
{
    std::lock_guard lock(mutex);
    return recency.size();
}

}
