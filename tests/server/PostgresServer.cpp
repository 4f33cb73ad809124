/*
 * Runs a PostgreSQL server for the tests, with its data, logs and socket in a temporary folder.
 * Initialise finds the binaries and creates the data with initdb, then Launch forks the server and
 * waits until it accepts connections; Shared does both once per process and keeps the outcome.
 * Tests come in through ForTest, which turns a failed start into a reason to skip, and connect
 * with Uri. Stop ends the process and waits for it, which both Restart and the destructor rely on
 * before they touch the folder again.
 */
#include "tests/server/PostgresServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace Server::TestSupport {

namespace {

// The newest installed version's binaries, e.g. /usr/lib/postgresql/15/bin.
std::filesystem::path FindBinaries()
{
    std::vector<std::pair<int, std::filesystem::path>> found;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // caller gets an empty path.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "postgres") && std::filesystem::exists(bin / "initdb"))
            found.emplace_back(std::atoi(entry.path().filename().c_str()), bin);
    }
    if (found.empty())
        return {};
    // Versions are compared as numbers, so 15 comes after 9, which as text would be the other way
    // round.
    std::sort(found.begin(), found.end());
    return found.back().second;
}

// Returns at most the last 2000 bytes of a log, where the cause of a failure usually stands; a
// file that cannot be opened gives empty text.
std::string Tail(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

}

PostgresServer* PostgresServer::Shared(std::string& why)
{
    // Declared before the server because the initializer below writes to it. Both are set up once,
    // so a failed start is remembered and reported to later callers without another try.
    static std::string failure;
    static std::unique_ptr<PostgresServer> shared = [] {
        std::unique_ptr<PostgresServer> server(new PostgresServer());
        if (!server->Initialise(failure) || !server->Launch(failure))
            server.reset();
        return server;
    }();
    why = failure;
    return shared.get();
}

PostgresServer* PostgresServer::ForTest(std::string& skipReason)
{
    std::string why;
    PostgresServer* server = Shared(why);
    if (server)
        return server;
    const char* ci = std::getenv("CI");
    // On CI a missing server counts as a failure, so that these tests cannot drop out unnoticed;
    // elsewhere it is only a reason to skip.
    if (ci && std::string(ci) == "true")
        ADD_FAILURE() << "PostgreSQL must run on CI (scripts/bootstrap installs it): " << why;
    skipReason = "PostgreSQL cannot be started here (" + why + "); scripts/bootstrap installs it";
    return nullptr;
}

PostgresServer::~PostgresServer()
{
    // SIGINT asks PostgreSQL for a fast shutdown, which ends open sessions instead of waiting for
    // them. The server has to be gone before its folder is removed.
    Stop(SIGINT);
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

std::string PostgresServer::Uri() const
{
    // No host stands before the path; libpq takes a host parameter that starts with a slash as the
    // folder of a Unix socket. The user is the one that initdb creates.
    return "postgresql:///postgres?host=" + folder.string() + "&user=kelvara";
}

bool PostgresServer::Initialise(std::string& why)
{
    bin = FindBinaries();
    if (bin.empty()) {
        why = "no PostgreSQL server in /usr/lib/postgresql/*/bin";
        return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-postgres-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards the pattern holds the real name.
    if (!mkdtemp(pattern.data())) {
        why = "cannot create a temporary folder";
        return false;
    }
    folder = pattern;
    uid = getuid();
    gid = getgid();
    // PostgreSQL refuses to run as root, so its processes become the user nobody, who must own the
    // folder to write in it.
    if (geteuid() == 0) {
        passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            why = "running as root, and there is no user nobody to run PostgreSQL as";
            return false;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        dropPrivileges = true;
        if (chown(folder.c_str(), uid, gid) != 0) {
            why = "cannot hand the temporary folder to nobody";
            return false;
        }
    }
    // mkdtemp makes the folder accessible to its owner alone; this lets other users enter it and
    // reach the socket.
    chmod(folder.c_str(), 0755);

    // Everything the child needs is made before the fork: a child of a process with threads
    // may only call what is safe in a signal handler.
    std::string initdb = (bin / "initdb").string();
    std::string data = (folder / "data").string();
    std::string logFile = (folder / "initdb.log").string();
    pid_t child = fork();
    if (child == 0) {
        // The group has to change first, since after setuid the process no longer has the right to
        // do it. The child leaves with _exit, which skips the exit handlers and buffered output
        // copied from the parent.
        if (dropPrivileges && (setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execl(initdb.c_str(), initdb.c_str(), "-D", data.c_str(), "-U", "kelvara", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync", nullptr);
        _exit(127);
    }
    int status = 0;
    // The exit code has a meaning only if the child ended by itself, so WIFEXITED is tested before
    // WEXITSTATUS.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "initdb failed: " + Tail(folder / "initdb.log");
        return false;
    }
    return true;
}

bool PostgresServer::Launch(std::string& why)
{
    std::string postgres = (bin / "postgres").string();
    std::string data = (folder / "data").string();
    std::string sockets = folder.string();
    std::string logFile = (folder / "postgres.log").string();
    pid_t child = fork();
    if (child == 0) {
        if (dropPrivileges && (setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        // After the change of user, which would clear it: the server goes with the tests.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // Opened for appending, so the log of the run before a Restart is kept.
        int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // The empty listen_addresses turns TCP off, leaving only the socket in the folder, so no
        // port can clash with another server.
        execl(postgres.c_str(), postgres.c_str(), "-D", data.c_str(), "-k", sockets.c_str(), "-c", "listen_addresses=", "-c", "max_connections=200",
            "-c", "shared_buffers=32MB", nullptr);
        _exit(127);
    }
    if (child < 0) {
        why = "cannot start postgres";
        return false;
    }
    // Stored before the wait, so that a server that misses the deadline can still be stopped by
    // the destructor.
    postmaster = child;
    std::string uri = Uri();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PQping(uri.c_str()) == PQPING_OK)
            return true;
        int status = 0;
        // WNOHANG returns at once while the server runs. If it has exited, this call reaps it, and
        // the id is cleared because the system may give it to another process.
        if (waitpid(postmaster, &status, WNOHANG) == postmaster) {
            postmaster = -1;
            why = "postgres exited: " + Tail(folder / "postgres.log");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "postgres did not accept connections within 60 s: " + Tail(folder / "postgres.log");
    return false;
}

void PostgresServer::Stop(int signal)
{
    // Besides covering a server that never started, this keeps -1 away from kill, which would send
    // the signal to every process it may reach.
    if (postmaster <= 0)
        return;
    kill(postmaster, signal);
    // Waits for the shutdown to finish, so that a new server can take over the data folder.
    waitpid(postmaster, nullptr, 0);
    postmaster = -1;
}

// Starts again on the same data folder without initdb, so what was committed is still there.
bool PostgresServer::Restart(std::string& why)
{
    Stop(SIGINT);
    return Launch(why);
}

// Runs the SQL on a connection opened for this call alone. The error text is optional and is left
// untouched on success.
bool PostgresServer::Execute(const std::string& sql, std::string* error) const
{
    PGconn* connection = PQconnectdb(Uri().c_str());
    bool done = false;
    if (PQstatus(connection) == CONNECTION_OK) {
        PGresult* result = PQexec(connection, sql.c_str());
        done = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        // The message belongs to the result, so it is copied before PQclear.
        if (!done && error)
            *error = PQresultErrorMessage(result);
        PQclear(result);
    } else if (error) {
        *error = PQerrorMessage(connection);
    }
    // libpq requires this for a connection that failed to open as well.
    PQfinish(connection);
    return done;
}

bool PostgresServer::Reset() const
{
    // Dropping the table drops its indexes with it, and IF EXISTS lets this succeed on a server
    // where no table was made yet.
    return Execute("DROP TABLE IF EXISTS kelvara_nodes");
}

}
