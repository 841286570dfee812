/*
 * Runs one HTTP listener on a thread of its own: the constructor binds before the thread starts,
 * and the destructor asks the loop to stop before joining, since otherwise the join would wait
 * forever.
 */
#include "lab/http_list_server.h"

#include "lab/event_loop.h"

namespace tarnwick::lab {

HttpListServer::HttpListServer(std::string list, std::uint16_t port)
    : service_(std::make_shared<HttpListService>(std::move(list))) {
    loop_ = std::make_unique<EventLoop>();
    const int listener = ListenTcp("127.0.0.1", port, port_);
    loop_->Add(MakeHttpListener(listener, service_));
    thread_ = std::thread([loop = loop_.get()] { loop->Run(); });
}

HttpListServer::~HttpListServer() {
    loop_->RequestStop();
    thread_.join();
}

std::string HttpListServer::ListUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/ipgetter/";
}

} // namespace tarnwick::lab
