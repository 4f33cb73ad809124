#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace Server {

// The reading connections of a store, owned here and lent to one thread at a time: Acquire
// waits until one is idle.
template<typename Connection>
class ConnectionPool {
public:
    void Add(std::unique_ptr<Connection> connection)
    {
        std::lock_guard lock(mutex);
        idle.push_back(connection.get());
        owned.push_back(std::move(connection));
    }

    Connection& Acquire()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !idle.empty(); });
        Connection* connection = idle.back();
        idle.pop_back();
        return *connection;
    }

    void Release(Connection& connection)
    {
        {
            std::lock_guard lock(mutex);
            idle.push_back(&connection);
        }
        changed.notify_one();
    }

private:
    std::vector<std::unique_ptr<Connection>> owned;
    std::vector<Connection*> idle;
    std::mutex mutex;
    std::condition_variable changed;
};

}
