// A small HTTP/1.0 server on 127.0.0.1 for the Windows tests, on Winsock: it answers every
// GET with the one body it was given (with or without a Content-Length), on a thread of its
// own, until it is destroyed. A silent one reads each request and never answers: it holds
// the connection until the client lets it go.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

class LoopbackHttp {
 public:
  enum class Answer { kBody, kNever };

  LoopbackHttp(std::string body, bool announceLength, Answer answer = Answer::kBody)
      : body_(std::move(body)), answer_(answer) {
    WSADATA data{};
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof address;
    if (listener_ == INVALID_SOCKET ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    head_ = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n";
    if (announceLength) head_ += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
    head_ += "\r\n";
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (SOCKET held : held_) closesocket(held);
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (started_) WSACleanup();
  }
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  int port() const { return port_; }  // 0 when the server could not start
  std::string Url(const std::string& path) const {
    std::string url = "http://127.0.0.1:";
    url += std::to_string(port_);
    url += path;
    return url;
  }
  int requests() const { return requests_.load(); }
  // The request line of the last request ("GET /path HTTP/1.1").
  std::string lastRequestLine() const {
    std::scoped_lock lock(mutex_);
    return lastRequestLine_;
  }
  // Connections a silent server holds that the client has closed since.
  int closedByClient() const { return closedByClient_.load(); }

  // A loopback port that nothing listens on: bound, then closed again.
  static int RefusingPort() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    int port = 0;
    if (s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    return port;
  }

 private:
  void Serve() {
    while (!stop_) {
      // A short wait at a time, so that the destructor's stop is seen without any reliance
      // on closesocket waking a blocked accept.
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      for (SOCKET held : held_) FD_SET(held, &ready);
      timeval wait{0, 100000};
      const int n = select(0, &ready, nullptr, nullptr, &wait);
      if (n < 0) return;
      if (n == 0) continue;
      // A held connection that is readable has been closed by its client (it sends nothing
      // more after its request).
      for (auto it = held_.begin(); it != held_.end();) {
        char byte = 0;
        if (FD_ISSET(*it, &ready) && recv(*it, &byte, 1, 0) <= 0) {
          closesocket(*it);
          it = held_.erase(it);
          ++closedByClient_;
        } else {
          ++it;
        }
      }
      if (!FD_ISSET(listener_, &ready)) continue;
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::scoped_lock lock(mutex_);
        lastRequestLine_ = request.substr(0, request.find("\r\n"));
      }
      ++requests_;
      if (answer_ == Answer::kNever) {
        held_.push_back(client);
        continue;
      }
      const std::string answer = head_ + body_;
      std::size_t sent = 0;
      while (sent < answer.size()) {
        const int n = send(client, answer.data() + sent,
                           static_cast<int>(std::min<std::size_t>(answer.size() - sent, 65536)), 0);
        if (n <= 0) break;  // the client gave up (a file too large for it)
        sent += static_cast<std::size_t>(n);
      }
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  std::string body_, head_;
  Answer answer_ = Answer::kBody;
  std::vector<SOCKET> held_;  // the silent server's connections, on its thread only
  mutable std::mutex mutex_;
  std::string lastRequestLine_;
  std::atomic<int> closedByClient_{0};
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace quillon::test
