// kelvara-players-server: the players table over the Firebase Realtime Database REST protocol.

#include "engine/cli/Parser.h"
#include "server/AuthToken.h"
#include "server/MemoryBudget.h"
#include "server/PlayersServer.h"
#include "server/DatabaseName.h"
#include "server/rules/AccessRules.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* DESCRIPTION = R"(Serves the Kelvara players table (any JSON tree) over the Firebase Realtime Database REST
protocol: GET, PUT, PATCH, POST, DELETE, HEAD and OPTIONS on paths ending in .json, stored
in SQLite or in PostgreSQL.)";

// Both ends are accepted, 4194304 and 1099511627776 bytes. The --memory-limit message in main
// builds its range from these two constants, so it follows a change made here.
constexpr unsigned long long MIN_MEMORY_LIMIT = 4ull << 20;
constexpr unsigned long long MAX_MEMORY_LIMIT = 1ull << 40;

constexpr const char* FOOTER = R"(The server prints "listening on URL" once it accepts requests, then one access-log line per
request on standard output. SIGINT or SIGTERM stop it cleanly.

kelvara-players-server token --uid ID [...] prints a sign-in token for ?auth=; token --help
tells its options.)";

constexpr const char* TOKEN_DESCRIPTION = R"(Prints a sign-in token signed with the server's auth secret (KELVARA_PLAYERS_SECRET or
--auth-secret) on standard output. A request that carries it as ?auth=TOKEN is decided by the
access rules with auth.uid, auth.provider ("custom"), the claims as auth.NAME and as
auth.token.NAME; an --admin token is above the rules, as the secret is.)";

// The texts of the options that take a value, checked and turned into numbers after the parse.
struct Texts {
    // An unset text means the option was not given and the default stays. A text that is set but
    // empty is a different case, which main refuses for --db, --database, --auth-secret and
    // --rules.
    std::optional<std::string> host, port, db, database, maxBody, authSecret, threads, sync, rules, memoryLimit;
    bool quiet = false;
    bool help = false;
};

// Shared by the server's parser and the token subcommand's, so both report wrong use alike. A
// stray word gets the same message as an unknown option.
Cli::Wording Wording()
{
    Cli::Wording wording;
    wording.unknownOption = "unknown option {}";
    wording.unexpectedArgument = "unknown option {}";
    // An empty database name or secret gets a message of its own below.
    wording.emptyValue = "";
    return wording;
}

// Ties each option to a field of `texts`, which main reads once Parse has succeeded. The defaults
// named in the help are plain text: the port and the database file are set in main, so a new
// default has to be changed in both places.
void Describe(Cli::Parser& parser, Texts& texts)
{
    parser.Description(DESCRIPTION)
        .Value("--host", "ADDRESS", texts.host, "address to listen on (default 127.0.0.1; 0.0.0.0 opens it to the network)")
        .Value("--port", "PORT", texts.port, "TCP port, 0 picks a free one (default 8787)")
        .Value("--db", "FILE", texts.db, "SQLite database file (default kelvara-players.db)")
        .Value("--database", "URI|FILE", texts.database,
            "postgresql://USER@HOST/DB: the table in PostgreSQL, which several servers may\n"
            "share (libpq's URI; the password is best kept in PGPASSWORD or ~/.pgpass); any\n"
            "other value is an SQLite file, as --db")
        .Value("--max-body", "BYTES", texts.maxBody, "largest request body accepted, larger ones get 413 (default 16777216)")
        .Value("--auth-secret", "TEXT", texts.authSecret,
            "the owner's key: ?auth=TEXT is above the rules, and signs the tokens of the token\n"
            "subcommand. The environment variable KELVARA_PLAYERS_SECRET sets it without\n"
            "showing it in the process list.")
        .Value("--rules", "FILE|open", texts.rules,
            "access rules in the hosted database's rules language (default: the players table's\n"
            "own, players.rules.json); open: every request is allowed, for tests and development")
        .Value("--threads", "N", texts.threads, "worker threads (default 4)")
        .Value("--memory-limit", "BYTES", texts.memoryLimit,
            "memory for request bodies, the data parsed from them, read answers being built and\n"
            "kept read answers (a quarter, at most 64 MiB); requests beyond it get 503 (default\n"
            "536870912)")
        .Value("--sync", "full|normal", texts.sync,
            "full: every write is on disk before it is answered (default);\n"
            "normal: writes survive a crash of the server but not a power cut")
        .Flag("--quiet", texts.quiet, "no access log")
        .Flag("-h,--help", texts.help, "this text")
        .Footer(FOOTER);
}

// The options of the token subcommand, as texts.
struct TokenTexts {
    // Unset means not given, as in Texts. Here `uid` is the one text without a fallback, and
    // `authSecret` falls back to the environment.
    std::optional<std::string> uid, claims, expiresIn, authSecret;
    bool admin = false;
    bool help = false;
};

void DescribeToken(Cli::Parser& parser, TokenTexts& texts)
{
    parser.Description(TOKEN_DESCRIPTION)
        .Value("--uid", "ID", texts.uid, "the user the token signs in (auth.uid); required")
        .Value("--claims", "JSON", texts.claims, "a JSON object of further claims, e.g. '{\"team\": \"blue\"}'")
        .Value("--expires-in", "SECONDS", texts.expiresIn, "the token expires this long after now (default: never)")
        .Flag("--admin", texts.admin, "the token's holder is not held to the rules")
        .Value("--auth-secret", "TEXT", texts.authSecret, "the secret to sign with, instead of KELVARA_PLAYERS_SECRET")
        .Flag("-h,--help", texts.help, "this text");
}

// Declared ahead because MakeToken uses it before its definition further down.
std::optional<unsigned long long> ParseNumber(std::string_view text, unsigned long long largest);

// kelvara-players-server token ...: prints a sign-in token; 2 for a wrong use.
int MakeToken(const std::vector<std::string>& arguments)
{
    TokenTexts texts;
    Cli::Parser parser("kelvara-players-server token", "kelvara-players-server token --uid ID [options]", Wording());
    DescribeToken(parser, texts);
    // Errors go to standard error, so a script that captures standard output gets a token or
    // nothing.
    auto fail = [&](const std::string& message) {
        std::fputs(parser.ErrorLine(message).c_str(), stderr);
        return 2;
    };
    if (auto parsed = parser.Parse(arguments); !parsed)
        return fail(parsed.GetError().message);
    // Answered before the secret and the uid are checked, so that the help can be read without
    // having either.
    if (texts.help) {
        std::fputs(parser.Help().c_str(), stdout);
        return 0;
    }
    std::string secret;
    // The environment comes first and the option replaces it. Emptiness is checked once, after
    // both, so an empty variable does no harm when --auth-secret is given.
    if (const char* fromEnvironment = std::getenv("KELVARA_PLAYERS_SECRET"))
        secret = fromEnvironment;
    if (texts.authSecret)
        secret = *texts.authSecret;
    if (secret.empty())
        return fail("no auth secret to sign with: set KELVARA_PLAYERS_SECRET or give --auth-secret");
    if (!texts.uid || texts.uid->empty())
        return fail("--uid needs the user's id");
    Server::AuthToken::Claims claims;
    claims.data = nlohmann::json::object();
    if (texts.claims) {
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object. The one check below therefore catches both bad syntax and JSON of another type,
        // such as [1].
        claims.data = nlohmann::json::parse(*texts.claims, nullptr, false);
        if (!claims.data.is_object())
            return fail("--claims must be a JSON object");
        // The assignment of --uid below would silently replace a uid given here, so the conflict
        // is refused instead.
        if (claims.data.contains("uid"))
            return fail("--claims must not name uid; --uid gives it");
    }
    claims.data["uid"] = *texts.uid;
    claims.issuedAt = int64_t(std::time(nullptr));
    if (texts.expiresIn) {
        // The upper bound keeps the sum with the current time far inside int64_t. Issued at
        // 1700000000 with --expires-in 3600, the token expires at 1700003600. Zero passes
        // ParseNumber and is refused separately.
        auto seconds = ParseNumber(*texts.expiresIn, 1ull << 40);
        if (!seconds || *seconds == 0)
            return fail("--expires-in must be a positive number of seconds");
        claims.expires = claims.issuedAt + int64_t(*seconds);
    }
    claims.admin = texts.admin;
    auto token = Server::AuthToken::Make(claims, secret);
    if (!token)
        return fail(token.GetError().message);
    std::fputs((*token + "\n").c_str(), stdout);
    return 0;
}

// Held while a line is written and flushed, so that lines from several threads do not mix.
// Standard output and standard error share it.
std::mutex outputMutex;

// Writes one line with a UTC time stamp in front. The access log and main's own messages both come
// through here, possibly from different threads, hence gmtime_r with a local buffer instead of
// gmtime's shared one.
void PrintLine(std::FILE* stream, std::string_view line)
{
    std::time_t now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    std::lock_guard lock(outputMutex);
    // A string_view need not end in a null byte, so the length is passed as the precision.
    std::fprintf(stream, "%s %.*s\n", stamp, int(line.size()), line.data());
    // Without the flush, a line sent to a pipe or a file could sit in the buffer, and a script
    // waiting for the listening line would not see it.
    std::fflush(stream);
}

// Reads an unsigned decimal number of at most `largest`, or gives nothing. Zero is a valid result,
// so callers that need a positive number check for it themselves.
std::optional<unsigned long long> ParseNumber(std::string_view text, unsigned long long largest)
{
    // Letting only digits through rules out signs, spaces and hexadecimal, some of which stoull
    // would accept. Nineteen digits make at most 9999999999999999999, which fits 64 bits, so
    // stoull cannot throw; leading zeros count towards the nineteen.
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
    rlimit limit {};
    // Raising the soft limit up to the hard one needs no privilege. If either call fails, the
    // process goes on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}

// Checks all options before it starts anything, then waits for a stop signal. The exit status is 2
// for wrong use, 1 when the server cannot start, and 0 after the help or a clean stop.
int main(int argc, char** argv)
{
    // The subcommand is recognized as the first argument only, and its own options start at
    // argv[2].
    if (argc > 1 && std::string_view(argv[1]) == "token")
        return MakeToken(std::vector<std::string>(argv + 2, argv + argc));
    Texts texts;
    Cli::Parser parser("kelvara-players-server", "kelvara-players-server [options]", Wording());
    Describe(parser, texts);
    // Wrong use is told in one line; the whole usage is for --help.
    auto fail = [&](const std::string& message) {
        std::fputs(parser.ErrorLine(message).c_str(), stderr);
        return 2;
    };

    Server::PlayersServerOptions options;
    options.port = 8787;
    options.databaseFile = "kelvara-players.db";
    // An empty secret would leave the table open to writes while its owner believes it closed.
    if (const char* secret = std::getenv("KELVARA_PLAYERS_SECRET")) {
        if (!*secret)
            return fail("KELVARA_PLAYERS_SECRET is empty; unset it for a table open to writes");
        options.authSecret = secret;
    }
    // Parsed after the environment is read, so that --auth-secret further down replaces the secret
    // taken from there.
    if (auto parsed = parser.Parse(std::vector<std::string>(argv + 1, argv + argc)); !parsed)
        return fail(parsed.GetError().message);
    if (texts.help) {
        std::fputs(parser.Help().c_str(), stdout);
        return 0;
    }
    if (texts.host)
        options.host = *texts.host;
    if (texts.port) {
        // Port 0 is let through on purpose, to pick a free port. The bound of 65535 makes the cast
        // to uint16_t lossless.
        auto port = ParseNumber(*texts.port, 65535);
        if (!port)
            return fail("--port must be a number from 0 to 65535");
        options.port = uint16_t(*port);
    }
    // SQLite takes an empty name for a private temporary database, which would lose every write
    // when the server stops.
    if (texts.db) {
        if (texts.db->empty())
            return fail("--db needs a file name");
        options.databaseFile = *texts.db;
    }
    if (texts.database) {
        // Both options end up in databaseFile, so with both given one would silently win.
        if (texts.db)
            return fail("--db and --database name the same table; give one");
        if (texts.database->empty())
            return fail("--database needs a postgresql:// URI or a file name");
        options.databaseFile = *texts.database;
    }
    if (texts.maxBody) {
        auto bytes = ParseNumber(*texts.maxBody, 1ull << 32);
        if (!bytes || *bytes == 0)
            return fail("--max-body must be a number of bytes from 1 to 4294967296");
        options.maxBodyBytes = size_t(*bytes);
    }
    if (texts.authSecret) {
        if (texts.authSecret->empty())
            return fail("--auth-secret must not be empty; leave it out for a table open to writes");
        options.authSecret = *texts.authSecret;
    }
    if (texts.threads) {
        auto threads = ParseNumber(*texts.threads, 64);
        if (!threads || *threads == 0)
            return fail("--threads must be a number from 1 to 64");
        options.workerThreads = int(*threads);
    }
    if (texts.memoryLimit) {
        auto bytes = ParseNumber(*texts.memoryLimit, MAX_MEMORY_LIMIT);
        if (!bytes || *bytes < MIN_MEMORY_LIMIT)
            return fail("--memory-limit must be a number of bytes from " + std::to_string(MIN_MEMORY_LIMIT) + " to " + std::to_string(MAX_MEMORY_LIMIT));
        options.memoryLimitBytes = size_t(*bytes);
    }
    // Runs whether or not --memory-limit was given, so the cache never gets more than a quarter of
    // the budget. A limit of 4194304 leaves it at most 1048576 bytes. It must stay after the limit
    // is read.
    options.cacheBytes = std::min(options.cacheBytes, options.memoryLimitBytes / 4);
    if (texts.sync) {
        if (*texts.sync != "full" && *texts.sync != "normal")
            return fail("--sync must be full or normal");
        options.durability = *texts.sync == "full" ? Server::Durability::Full : Server::Durability::Normal;
    }
    // The built-in rules hold unless --rules replaces them, so leaving the option out does not
    // open the table.
    options.rules = Server::Rules::AccessRules::Players();
    std::string rulesName = "players table rules";
    // The word open is taken before any file is looked for; a rules file of that name can be given
    // as ./open.
    if (texts.rules && *texts.rules == "open") {
        options.rules = nullptr;
        rulesName = "rules open: every request allowed";
    } else if (texts.rules) {
        if (texts.rules->empty())
            return fail("--rules needs a file name, or open");
        // Loaded before the server starts, so a file that cannot be read or parsed ends the
        // program as wrong use.
        auto loaded = Server::Rules::AccessRules::Load(*texts.rules);
        if (!loaded)
            return fail(loaded.GetError().message);
        options.rules = std::move(loaded.Value());
        rulesName = "rules " + *texts.rules;
    }
    bool quiet = texts.quiet;
    // With --quiet no callback is set, but the start and stop lines below are still printed.
    if (!quiet)
        options.accessLog = [](std::string_view line) { PrintLine(stdout, line); };

    // The signals are blocked before any thread starts, so every thread inherits the mask and
    // the main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which would end the whole
    // process. Ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Done before Start, so that the raised limit is in place when the first connections arrive.
    RaiseDescriptorLimit();
    Server::MemoryBudget::SetUpProcessAllocator();
    auto server = Server::PlayersServer::Start(options);
    if (!server) {
        PrintLine(stderr, "kelvara-players-server: " + server.GetError().message);
        return 1;
    }
    bool loopback = options.host == "127.0.0.1" || options.host == "::1" || options.host == "localhost";
    if (!loopback && options.authSecret.empty())
        PrintLine(stderr, "warning: listening beyond loopback without --auth-secret; anyone who reaches the port can write");
    PrintLine(stdout, "kelvara-players-server listening on " + (*server)->BaseUrl() + " (database " + Server::DatabaseName::Loggable(options.databaseFile) + ", " + rulesName + (options.authSecret.empty() ? ")" : ", writes need auth)"));

    int received = 0;
    // A signal that arrived while the server was starting stayed pending because it was blocked,
    // and is taken here at once.
    sigwait(&stopSignals, &received);
    PrintLine(stdout, std::string("kelvara-players-server stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    (*server)->Stop();
    // Printed after Stop has returned, so the line marks the end of the shutdown and not its
    // beginning.
    PrintLine(stdout, "kelvara-players-server stopped");
    return 0;
}
