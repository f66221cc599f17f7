#pragma once

#include <QString>

#include <httplib.h>

#include <map>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace lumora::testing {

// An HTTP server on a free port of 127.0.0.1, answering from a background thread. Register the
// handlers on server() before start(); they run on the server's threads.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& server() { return server_; }
    bool start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    QString url(const QString& path) const;
    // How many requests reached `path` (any method).
    int hits(const std::string& path) const;

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    int port_ = -1;
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};

} // namespace lumora::testing
