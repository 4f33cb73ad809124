// kelvara-players-server: the players table over the Firebase Realtime Database REST protocol.

#include "server/PlayersServer.h"

#include <algorithm>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* USAGE = R"(Usage: kelvara-players-server [options]

Serves the Kelvara players table (any JSON tree) over the Firebase Realtime Database REST
protocol: GET, PUT, PATCH, POST, DELETE, HEAD and OPTIONS on paths ending in .json, stored
in SQLite.

Options:
  --host ADDRESS      address to listen on (default 127.0.0.1; 0.0.0.0 opens it to the network)
  --port PORT         TCP port, 0 picks a free one (default 8787)
  --db FILE           SQLite database file (default kelvara-players.db)
  --max-body BYTES    largest request body accepted, larger ones get 413 (default 16777216)
  --auth-secret TEXT  writes must carry ?auth=TEXT; reads stay open. The environment variable
                      KELVARA_PLAYERS_SECRET sets it without showing it in the process list.
  --threads N         worker threads (default 4)
  --sync full|normal  full: every write is on disk before it is answered (default);
                      normal: writes survive a crash of the server but not a power cut
  --quiet             no access log
  --help              this text

The server prints "listening on URL" once it accepts requests, then one access-log line per
request on standard output. SIGINT or SIGTERM stop it cleanly.
)";

// The options that take a value; --help, -h and --quiet are the flags.
constexpr std::string_view VALUE_OPTIONS[] = { "--host", "--port", "--db", "--max-body", "--auth-secret", "--threads", "--sync" };

std::mutex outputMutex;

void PrintLine(std::FILE* stream, std::string_view line)
{
    std::time_t now = std::time(nullptr);
    std::tm parts { };
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    std::lock_guard lock(outputMutex);
    std::fprintf(stream, "%s %.*s\n", stamp, int(line.size()), line.data());
    std::fflush(stream);
}

std::optional<unsigned long long> ParseNumber(std::string_view text, unsigned long long largest)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    unsigned long long value = std::stoull(std::string(text));
    if (value > largest)
        return std::nullopt;
    return value;
}

// Every connection takes a descriptor, and the soft limit is often a small fraction of what
// the process may have.
void RaiseDescriptorLimit()
{
    rlimit limit { };
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Wrong use is told in one line; the whole usage is for --help.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "kelvara-players-server: %s; try --help\n", message.c_str());
    return 2;
}

}

int main(int argc, char** argv)
{
    Server::PlayersServerOptions options;
    options.port = 8787;
    options.databaseFile = "kelvara-players.db";
    // An empty secret would leave the table open to writes while its owner believes it closed.
    if (const char* secret = std::getenv("KELVARA_PLAYERS_SECRET")) {
        if (!*secret)
            return Fail("KELVARA_PLAYERS_SECRET is empty; unset it for a table open to writes");
        options.authSecret = secret;
    }
    bool quiet = false;

    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        std::string value;
        bool hasValue = false;
        if (size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            hasValue = true;
        }
        auto next = [&]() -> std::optional<std::string> {
            if (hasValue)
                return value;
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        bool flag = argument == "--help" || argument == "-h" || argument == "--quiet";
        if (flag && hasValue)
            return Fail(argument + " takes no value");
        if (argument == "--help" || argument == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (argument == "--quiet") {
            quiet = true;
            continue;
        }
        // Checked before a value is taken, so a misspelt option or a stray word is named as
        // such instead of being told it lacks a value.
        if (std::find(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS), argument) == std::end(VALUE_OPTIONS))
            return Fail("unknown option " + argument);
        auto text = next();
        if (!text)
            return Fail(argument + " needs a value");
        if (argument == "--host") {
            options.host = *text;
        } else if (argument == "--port") {
            auto port = ParseNumber(*text, 65535);
            if (!port)
                return Fail("--port must be a number from 0 to 65535");
            options.port = uint16_t(*port);
        } else if (argument == "--db") {
            // SQLite takes an empty name for a private temporary database, which would lose
            // every write when the server stops.
            if (text->empty())
                return Fail("--db needs a file name");
            options.databaseFile = *text;
        } else if (argument == "--max-body") {
            auto bytes = ParseNumber(*text, 1ull << 32);
            if (!bytes || *bytes == 0)
                return Fail("--max-body must be a number of bytes from 1 to 4294967296");
            options.maxBodyBytes = size_t(*bytes);
        } else if (argument == "--auth-secret") {
            if (text->empty())
                return Fail("--auth-secret must not be empty; leave it out for a table open to writes");
            options.authSecret = *text;
        } else if (argument == "--threads") {
            auto threads = ParseNumber(*text, 64);
            if (!threads || *threads == 0)
                return Fail("--threads must be a number from 1 to 64");
            options.workerThreads = int(*threads);
        } else if (argument == "--sync") {
            if (*text != "full" && *text != "normal")
                return Fail("--sync must be full or normal");
            options.durability = *text == "full" ? Server::Durability::Full : Server::Durability::Normal;
        }
    }
    if (!quiet)
        options.accessLog = [](std::string_view line) { PrintLine(stdout, line); };

    // The signals are blocked before any thread starts, so every thread inherits the mask and
    // the main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    RaiseDescriptorLimit();
    auto server = Server::PlayersServer::Start(options);
    if (!server) {
        PrintLine(stderr, "kelvara-players-server: " + server.GetError().message);
        return 1;
    }
    bool loopback = options.host == "127.0.0.1" || options.host == "::1" || options.host == "localhost";
    if (!loopback && options.authSecret.empty())
        PrintLine(stderr, "warning: listening beyond loopback without --auth-secret; anyone who reaches the port can write");
    PrintLine(stdout, "kelvara-players-server listening on " + (*server)->BaseUrl() + " (database " + options.databaseFile
            + (options.authSecret.empty() ? ", open for writes)" : ", writes need auth)"));

    int received = 0;
    sigwait(&stopSignals, &received);
    PrintLine(stdout, std::string("kelvara-players-server stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    (*server)->Stop();
    PrintLine(stdout, "kelvara-players-server stopped");
    return 0;
}
