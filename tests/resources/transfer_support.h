// Test servers and helpers for the transfer tests: a real nginx on 127.0.0.1 with a generated
// configuration, a small fault server of our own, temporary folders, and a bounded frame loop.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/player.h"

namespace transfer_test {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored. A file that can't be opened gives an empty string, so a
// caller can't tell it from an empty file.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    // An ofstream does not create folders, so the parents are made first. An existing file is
    // replaced.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Random bytes; the same seed gives the same bytes.
inline std::string RandomBytes(size_t n, unsigned seed) {
    // The output of mt19937 is fixed by the C++ standard, so a seed gives the same data on every
    // platform. One draw is spent per byte and its low 8 bits are kept.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer that ends in a
        // null byte. The string is copied into a vector for that.
        std::string pattern = (fs::temp_directory_path() / ("xfer-" + tag + "-XXXXXX")).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        path_ = buf.data();
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // Gives a string instead of a path, so tests can join it straight into shell commands and
    // URLs.
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

private:
    fs::path path_;
};

// A port on 127.0.0.1 that was free a moment ago.
inline int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose a free port at bind; getsockname then tells which one it
    // chose.
    addr.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    ::close(s);
    return port;
}

// Completes a TCP handshake and closes without sending anything, so true means that something is
// listening, not that it answers requests.
inline bool CanConnect(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

// Empty when neither place holds an executable nginx; Start() turns that into an error text.
inline std::string NginxBinary() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// nginx serving `root()` on 127.0.0.1, logging each request's method, path, Range header and status.
class Nginx {
public:
    Nginx() : dir_("nginx") {}
    ~Nginx() { Stop(); }

    // False when it could not start (see error()).
    bool Start() {
        std::string bin = NginxBinary();
        if (bin.empty()) {
            error_ = "nginx binary missing";
            return false;
        }
        // The configuration places the document root, the temporary files and the logs in these
        // folders, so they have to exist before nginx starts.
        for (const char* d : {"www", "tmp", "logs"}) fs::create_directories(dir_.path() / d);
        // Another process can take the port between FreePort() and nginx's own bind, so each try
        // picks a new port and rewrites the configuration for it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreePort();
            WriteConfig();
            pid_ = ::fork();
            // The child either becomes nginx or leaves through _exit, which skips the exit
            // handlers and stream flushing inherited from the test process.
            if (pid_ == 0) {
                ::execl(bin.c_str(), bin.c_str(), "-p", dir_.path().c_str(), "-c", (dir_ / "nginx.conf").c_str(),
                        "-e", (dir_ / "logs/error.log").c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Up to 200 probes 10 ms apart, so about two seconds per try.
            for (int i = 0; i < 200; ++i) {
                if (CanConnect(port_)) return true;
                int status = 0;
                // nginx ended early and this call has already reaped it. Setting pid_ to -1 keeps
                // Stop() from signalling a process id that may by now belong to someone else.
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Ends an nginx that runs but never accepted a connection; after an early exit it does
            // nothing.
            Stop();
        }
        error_ = "nginx did not start: " + ReadFile(dir_ / "logs/error.log");
        return false;
    }

    // Blocks until nginx has exited, so neither a zombie nor a process still writing logs is left.
    // A second call does nothing because pid_ is then -1.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    fs::path root() const { return dir_.path() / "www"; }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // Access-log lines: METHOD /path "range" status
    std::vector<std::string> Requests(const std::string& name) const {
        std::vector<std::string> out;
        std::istringstream in(ReadFile(dir_.path() / "logs/access.log"));
        // The spaces around the name make it match a whole path: "a.bin" finds GET /a.bin "-" 200,
        // but neither /aa.bin nor /a.bin.part.
        std::string line;
        while (std::getline(in, line))
            if (line.find(" /" + name + " ") != std::string::npos) out.push_back(line);
        return out;
    }
    // The server writes its access line after the response has gone out, so a client can finish
    // first; waits (up to five seconds) until at least `expected` lines are there.
    std::vector<std::string> Requests(const std::string& name, size_t expected) const {
        // On a timeout the lines found so far are returned, possibly fewer than expected, so the
        // caller still has to check the count.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<std::string> out = Requests(name);
        while (out.size() < expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            out = Requests(name);
        }
        return out;
    }

private:
    void WriteConfig() {
        const std::string d = dir_.path().string();
        std::ostringstream c;
        // With "daemon off" the master stays the process that was forked, so pid_ is the one
        // Start() watches and Stop() ends.
        c << "daemon off;\nmaster_process on;\nworker_processes 1;\n";
        // Started as root, nginx would run its workers as an unprivileged user, who can't enter a
        // folder made by mkdtemp (mode 0700).
        if (::geteuid() == 0) c << "user root root;\n";
        c << "pid " << d << "/logs/nginx.pid;\n"
          << "error_log " << d << "/logs/error.log warn;\n"
          << "events { worker_connections 64; }\n"
          << "http {\n"
          << "  log_format t '$request_method $uri \"$http_range\" $status';\n"
          << "  access_log " << d << "/logs/access.log t;\n"
          << "  client_body_temp_path " << d << "/tmp/body;\n"
          << "  proxy_temp_path " << d << "/tmp/proxy;\n"
          << "  fastcgi_temp_path " << d << "/tmp/fastcgi;\n"
          << "  uwsgi_temp_path " << d << "/tmp/uwsgi;\n"
          << "  scgi_temp_path " << d << "/tmp/scgi;\n"
          << "  sendfile on;\n"
          << "  default_type application/octet-stream;\n"
          << "  server {\n"
          << "    listen 127.0.0.1:" << port_ << ";\n"
          << "    root " << d << "/www;\n"
          << "    location / { }\n"
          << "  }\n"
          << "}\n";
        // The temporary stream is closed at the end of this statement, so the whole configuration
        // is on disk before Start() forks.
        std::ofstream(dir_.path() / "nginx.conf") << c.str();
    }

    // The destructor body calls Stop() before members are destroyed, so the folder is removed only
    // after nginx has gone.
    TempDir dir_;
    int port_ = 0;
    // -1 while there is no child to signal or reap.
    pid_t pid_ = -1;
    std::string error_;
};

// A small HTTP/1.1 server for the faults nginx does not make. One request per connection. Paths:
//   /ok/<name>            honours ranges
//   /ignore-range/<name>  always answers 200 with the whole file
//   /drop/<name>          announces the whole (remaining) length, sends half of it and closes
//   /longer/<name>        HEAD tells the file's length, GET sends 100 bytes more
//   /slow/<name>          1 KiB every 20 ms
//   /missing              404 Not Found
//   /to-ftp               302 to an ftp URL
class FaultServer {
public:
    // range holds the header's value without its name and leading spaces, such as "bytes=500-",
    // and is empty when the request had none.
    struct Request {
        std::string method, path, range;
    };

    FaultServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_, 16);
        // Started last, when the socket is already listening and all members are initialised.
        // Clients can therefore connect as soon as the constructor returns.
        thread_ = std::thread([this] { Loop(); });
    }
    // The order matters: the thread uses listen_ until it is joined, so the socket is closed after
    // that.
    ~FaultServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    // Replaces a file already stored under the name. The lock is needed because the server thread
    // reads the map.
    void Put(const std::string& name, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(bytes);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy made under the lock, so a test can go through it while the server thread adds
    // more.
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    void Loop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms timeout bounds how long an idle loop takes to notice stop_.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            // Served on this same thread, so a slow response holds up the next connection, which
            // waits in the listen queue.
            Serve(c);
            ::close(c);
        }
    }

    static bool SendAll(int c, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL turns a client that has hung up into an error return; otherwise SIGPIPE
            // would end the test process. send may also take only part of the data, hence the
            // loop.
            ssize_t n = ::send(c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    void Serve(int c) {
        std::string head;
        char buf[4096];
        // Reads until the blank line that ends the headers. A client that closes early or stays
        // silent for two seconds gets no answer and is not recorded.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<size_t>(n));
        }
        Request r;
        std::istringstream in(head);
        std::string version, line;
        in >> r.method >> r.path >> version;
        // Consumes what is left of the request line, so the loop below starts at the first header.
        std::getline(in, line);
        while (std::getline(in, line)) {
            if (line.rfind("Range:", 0) == 0 || line.rfind("range:", 0) == 0) {
                r.range = line.substr(6);
                while (!r.range.empty() && (r.range.front() == ' ')) r.range.erase(0, 1);
                while (!r.range.empty() && (r.range.back() == '\r')) r.range.pop_back();
            }
        }
        {
            // Recorded before any answer is sent, so a client that has its response will find its
            // request in Requests() without waiting, unlike with the nginx log.
            std::lock_guard lock(mutex_);
            requests_.push_back(r);
        }
        bool head_only = r.method == "HEAD";
        // The search starts at 1 to pass the leading slash: "/drop/a.bin" gives mode "drop" and
        // name "a.bin", while "/missing" gives mode "missing" and an empty name.
        auto slash = r.path.find('/', 1);
        std::string mode = r.path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        std::string name = slash == std::string::npos ? "" : r.path.substr(slash + 1);
        std::string body;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            // The bytes are copied out under the lock, so a slow transfer doesn't block Put() or
            // Requests().
            auto it = files_.find(name);
            if (it != files_.end()) body = it->second, found = true;
        }
        // Tested before the lookup result, since this path names no stored file.
        if (mode == "to-ftp") {
            SendAll(c, "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/file\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // A HEAD request gets the same Content-Length as a GET, but no body.
        if (!found) {
            SendAll(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n" +
                           std::string(head_only ? "" : "not found"));
            return;
        }
        // Tells the stored length in every mode, which is what makes "longer" disagree with its
        // GET.
        if (head_only) {
            SendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n");
            return;
        }
        size_t from = 0;
        // Only the start of the range is used: for "bytes=500-" strtoull stops at the dash and
        // gives 500.
        if (!r.range.empty() && mode != "ignore-range" && r.range.rfind("bytes=", 0) == 0)
            from = std::strtoull(r.range.c_str() + 6, nullptr, 10);
        // substr throws when the start lies past the end, so the offset is capped at the length,
        // which leaves an empty part.
        if (from > body.size()) from = body.size();
        std::string part = body.substr(from);
        // Added before Content-Length is computed, so the GET response agrees with itself and
        // differs only from what HEAD told.
        if (mode == "longer") part += std::string(100, 'x');
        // For a 1000-byte file and a start of 400: status 206, Content-Length 600 and
        // Content-Range "bytes 400-999/1000". A range starting at 0 is answered with 200.
        std::string status = from > 0 ? "206 Partial Content" : "200 OK";
        std::string headers = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(part.size()) + "\r\n";
        if (from > 0)
            headers += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                       std::to_string(body.size()) + "\r\n";
        headers += "Connection: close\r\n\r\n";
        SendAll(c, headers);
        // Loop() closes the connection after this return, so the client sees it end short of the
        // announced length. Of 1000 bytes 500 arrive; a resume from 500 gets 250 more.
        if (mode == "drop") {
            SendAll(c, part.substr(0, part.size() / 2));
            return;
        }
        if (mode == "slow") {
            // stop_ is checked before each chunk, so the destructor need not wait for a long
            // transfer to finish.
            for (size_t at = 0; at < part.size() && !stop_; at += 1024) {
                if (!SendAll(c, part.substr(at, 1024))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return;
        }
        SendAll(c, part);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards files_ and requests_, which the test and the server thread both use; mutable so that
    // the const Requests() can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<Request> requests_;
};

// Steps the player until `done` or the time limit.
inline bool StepUntil(engine::Player& player, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // The limit is wall-clock time, while each step hands the player a fixed 1/60 s whatever
    // really passed. If `done` already holds, no frame is run.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        player.Step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits (without frames) until `done` or the time limit.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // `done` runs on the calling thread again and again, so it should be quick and read only state
    // that may be shared with the working thread, such as an atomic.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace transfer_test
