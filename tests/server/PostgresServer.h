#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Server::TestSupport {

// A PostgreSQL server of the tests' own, from the binaries of Debian's postgresql package
// (/usr/lib/postgresql/VERSION/bin): a new cluster in a temporary folder, listening on a Unix
// socket in that folder only (no TCP port, so parallel tests never clash), run as an
// unprivileged user (nobody) when the tests run as root, since PostgreSQL refuses root. It is
// stopped and its folder removed when the object goes, and it stops by itself if the test
// process dies.
class PostgresServer {
public:
    // The one server of this test process, started at the first call; null when PostgreSQL
    // cannot be started here, with the reason in `why`.
    static PostgresServer* Shared(std::string& why);
    // Shared() for a test, which skips itself with `skipReason` on null. On CI (CI=true), where
    // scripts/bootstrap installs PostgreSQL and these tests must run, the test fails instead.
    static PostgresServer* ForTest(std::string& skipReason);

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // postgresql:///postgres?host=FOLDER&user=kelvara
    std::string Uri() const;
    // Runs SQL in the database; false with the message in `error` on failure.
    bool Execute(const std::string& sql, std::string* error = nullptr) const;
    // Leaves an empty players table for the next test.
    bool Reset() const;
    // Stops the server: SIGINT is a fast shutdown, SIGQUIT one as after a crash (recovery at
    // the next start).
    void Stop(int signal);
    // Starts the stopped server again and waits until it accepts connections.
    bool Restart(std::string& why);

private:
    PostgresServer() = default;
    bool Initialise(std::string& why);
    bool Launch(std::string& why);

    std::filesystem::path folder;
    std::filesystem::path bin;
    uid_t uid = 0;
    gid_t gid = 0;
    bool dropPrivileges = false;
    pid_t postmaster = -1;
};

}
