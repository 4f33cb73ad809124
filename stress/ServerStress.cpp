/*
 * Runs rounds of start, check, write and kill against one database file that stays in place from
 * round to round. Each client keeps its own record of what it sent and what was answered, and that
 * record outlives the server processes. Check must come before the next Write, because it compares
 * the restarted server with that record and then makes what it found the new baseline. Writers run
 * on threads of their own during a round, and all other work happens on the calling thread while
 * no writer runs. The last round only checks and then ends the server with SIGTERM.
 */
#include "stress/ServerStress.h"

#include "stress/ChildProcess.h"
#include "tests/server/TestHttpClient.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace Stress {

namespace {

using Clock = std::chrono::steady_clock;
using Server::TestSupport::TestHttpClient;

constexpr int HOT_KEYS = 8;

// What one client wrote to one key since the last check.
struct KeyWrites {
    // The value found at the last check (0: none).
    long checked = 0;
    // Every value sent since, and the highest of them answered 200.
    std::set<long> sent;
    long acknowledged = 0;
    // Counted apart from the highest number, since one stored value vouches for all acknowledged
    // writes to its key: with writes 3, 5 and 8 acknowledged and 8 found, Check adds 3.
    long acknowledgedCount = 0;
};

// One writer: every write goes under its own keys, so it alone decides what each key should
// hold. Half of its writes go to new keys ("log/w<seq>"), half replace one of a few ("hot/k<n>").
class Client {
public:
    Client(int id, std::uint32_t seed)
        : id(id), random(seed) { }

    // Writes until `killed` is set; a request the server leaves unanswered before that is a fault.
    void Write(std::uint16_t port, const std::atomic<bool>& killed)
    {
        TestHttpClient http(port);
        while (!killed) {
            // Goes up through all rounds and starts at 1, so a higher number is always the later
            // write and 0 stays free to mean nothing stored.
            long seq = ++lastSeq;
            bool hot = random() % 2 == 0;
            std::string key = hot ? "hot/k" + std::to_string(random() % HOT_KEYS) : "log/w" + std::to_string(seq);
            nlohmann::json value = { { "seq", seq }, { "client", id }, { "text", "write " + std::to_string(seq) + " of client " + std::to_string(id) } };
            auto& writes = keys[key];
            // Noted before the request goes out: a kill can cut off the answer to a write that
            // landed, and Check would otherwise report its value as one that was not sent.
            writes.sent.insert(seq);
            ++sent;
            auto answer = http.Put("/stress/c" + std::to_string(id) + "/" + key + ".json", value.dump());
            if (answer.status == 200 && answer.Json() == value) {
                writes.acknowledged = seq;
                ++writes.acknowledgedCount;
                ++acknowledged;
            } else if (answer.status == 0) {
                // Run sets the flag before it sends SIGKILL, so a request lost to the kill finds
                // it set here and is not reported.
                if (!killed)
                    failures.push_back("client " + std::to_string(id) + ": no answer to the PUT of " + key + " while the server ran");
                http.Disconnect();
            } else {
                ++refused;
            }
        }
    }

    // Compares what the server holds for this client with what was written, then takes what it
    // holds as the new starting point. Returns the number of acknowledged writes found.
    long Check(std::uint16_t port, std::vector<std::string>& failures, int round)
    {
        auto fail = [&](const std::string& message) {
            failures.push_back("restart " + std::to_string(round) + ", client " + std::to_string(id) + ": " + message);
        };
        TestHttpClient http(port);
        auto answer = http.Get("/stress/c" + std::to_string(id) + ".json");
        // Returns with the keys untouched, so the same writes are still judged at the next check.
        if (answer.status != 200) {
            fail("GET answered " + std::to_string(answer.status));
            return 0;
        }
        nlohmann::json tree = answer.Json();
        long verified = 0;
        for (auto& [key, writes] : keys) {
            // The server answers with one nested object for the whole client, so "hot/k3" is
            // looked up as member "k3" of member "hot".
            auto slash = key.find('/');
            nlohmann::json stored = nlohmann::json::object();
            if (tree.is_object() && tree.contains(key.substr(0, slash)) && tree[key.substr(0, slash)].contains(key.substr(slash + 1)))
                stored = tree[key.substr(0, slash)][key.substr(slash + 1)];
            long seq = stored.is_object() && stored.contains("seq") && stored["seq"].is_number_integer() ? stored["seq"].get<long>() : 0;
            // The whole object is rebuilt from its number and compared, so a value mixed from two
            // writes is noticed even when its number is a valid one.
            bool whole = seq == 0
                || stored == nlohmann::json { { "seq", seq }, { "client", id }, { "text", "write " + std::to_string(seq) + " of client " + std::to_string(id) } };
            // With write 8 acknowledged and write 11 cut off, both 8 and 11 pass, while 5 fails as
            // a lost write. A number that was neither the baseline nor sent since then fails too.
            if (!whole)
                fail(key + " holds " + stored.dump() + ", which no write sent");
            else if (seq < writes.acknowledged)
                fail(key + " holds " + (seq ? "write " + std::to_string(seq) : std::string("nothing")) + ", but write "
                    + std::to_string(writes.acknowledged) + " was acknowledged");
            else if (seq != writes.checked && !writes.sent.contains(seq))
                fail(key + " holds " + (seq ? "write " + std::to_string(seq) : std::string("nothing")) + ", but held write "
                    + std::to_string(writes.checked) + " at the last restart and no other write was sent to it");
            else
                verified += writes.acknowledgedCount;
            // The baseline moves after a failure as well, so one lost write is not reported again
            // in every later round.
            writes = KeyWrites { seq, {}, 0, 0 };
        }
        // Log keys that were never acknowledged and are absent need no further look.
        std::erase_if(keys, [](const auto& entry) { return entry.first.starts_with("log/") && entry.second.checked == 0; });
        return verified;
    }

    int id;
    // Plain counters without a lock: during a round they are changed on the client's own thread,
    // and Run reads them after the joins.
    long sent = 0;
    long acknowledged = 0;
    long refused = 0;
    std::vector<std::string> failures;

private:
    std::mt19937 random;
    long lastSeq = 0;
    std::map<std::string, KeyWrites> keys;
};

struct Running {
    std::unique_ptr<ChildProcess> process;
    std::uint16_t port = 0;
};

// Waits until the server prints its address, for at most 20 seconds. On failure it adds a message
// to `failures` and returns nothing, which ends the rounds in Run.
std::optional<Running> StartServer(const ServerStress::Options& options, std::vector<std::string>& failures)
{
    auto database = options.workFolder / "players.db";
    auto log = options.workFolder / "players-server.log";
    // Port 0 lets the system choose a free port, so the real one has to be read from the output
    // and can differ at every start.
    auto process = ChildProcess::Start(options.server,
        { "--host", "127.0.0.1", "--port", "0", "--db", database.string(), "--rules", "open", "--quiet" }, log);
    if (!process) {
        failures.push_back(process.GetError().message);
        return std::nullopt;
    }
    const std::string marker = "listening on http://127.0.0.1:";
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        for (auto& line : (*process)->ReadLines(std::chrono::milliseconds(100))) {
            auto at = line.find(marker);
            if (at != std::string::npos)
                return Running { std::move(*process), std::uint16_t(std::stoi(line.substr(at + marker.size()))) };
        }
        // Any result but -1 ends the wait, so a server that exits at once does not cost the full
        // 20 seconds.
        if ((*process)->WaitForExit(std::chrono::milliseconds(0)) != -1)
            break;
    }
    failures.push_back("the players server did not start on " + database.string() + "; see " + log.string());
    return std::nullopt;
}

}

ServerStress::Figures ServerStress::Run(const Options& options)
{
    Figures figures;
    auto started = Clock::now();
    std::mt19937 random(options.seed);
    // Removed once, before the first round; removing it inside the loop would take away the data
    // the checks look for.
    std::filesystem::remove(options.workFolder / "players.db");
    std::vector<Client> clients;
    for (int i = 0; i < options.clients; ++i)
        clients.emplace_back(i + 1, options.seed * 31 + std::uint32_t(i));

    // Runs one round more than there are kills, so that the writes before the last kill are
    // checked too: 20 kills mean 21 starts.
    for (int round = 0; round <= options.kills; ++round) {
        auto server = StartServer(options, figures.failures);
        if (!server)
            break;
        for (auto& client : clients)
            figures.writesVerified += client.Check(server->port, figures.failures, round);
        if (round == options.kills) {
            int status = server->process->Stop(SIGTERM);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                figures.failures.push_back("the players server did not stop cleanly on SIGTERM (status " + std::to_string(status) + ")");
            break;
        }
        std::atomic<bool> killed { false };
        std::vector<std::thread> threads;
        for (auto& client : clients)
            threads.emplace_back([&client, &killed, port = server->port] { client.Write(port, killed); });
        // Between 200 and 799 milliseconds of writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 600));
        killed = true;
        server->process->Stop(SIGKILL);
        // Check works on the same maps without a lock, and `killed` ends with this round, so no
        // writer may outlive it.
        for (auto& thread : threads)
            thread.join();
        ++figures.kills;
    }
    for (auto& client : clients) {
        figures.writesSent += client.sent;
        figures.writesAcknowledged += client.acknowledged;
        figures.writesRefused += client.refused;
        figures.failures.insert(figures.failures.end(), client.failures.begin(), client.failures.end());
    }
    figures.time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return figures;
}

}
