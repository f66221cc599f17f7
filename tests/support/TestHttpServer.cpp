#include "support/TestHttpServer.h"

#include <chrono>

namespace lumora::testing {

TestHttpServer::TestHttpServer()
{
    server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[request.path];
    });
}

TestHttpServer::~TestHttpServer() { stop(); }

bool TestHttpServer::start()
{
    if (thread_.joinable())
        return true;
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    // The socket listens from here on, so requests made before the loop runs simply wait.
    finished_ = false;
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        finished_ = true;
    });
    return true;
}

void TestHttpServer::stop()
{
    if (!thread_.joinable())
        return;
    // A stop before the accept loop runs is lost and the loop would then wait for ever.
    while (!server_.is_running() && !finished_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.stop();
    thread_.join();
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

int TestHttpServer::hits(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

} // namespace lumora::testing
