// A stand-in logind on the other end of a direct D-Bus connection (a socket of the test's own, no
// bus daemon): it answers a single call, Reboot or Inhibit, with success or with the given error,
// and records what it was asked. An Inhibit is answered as logind does, with the writing end of a
// pipe whose reading end it keeps: that end reads EOF once every holder has released it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>

namespace testsupport {

class FakeLogind {
public:
    FakeLogind(const std::string& folder, std::string errorName, std::string errorMessage)
        : socket_(folder + "/logind.sock"), errorName_(std::move(errorName)), errorMessage_(std::move(errorMessage))
    {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socket_.c_str());
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listen_, 1) == 0)
            thread_ = std::thread([this] { Serve(); });
    }
    ~FakeLogind()
    {
        ::shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listen_);
        if (released >= 0)
            ::close(released);
    }
    std::string Address() const { return "unix:path=" + socket_; }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    int calls = 0;
    int interactive = -1;
    std::string path, interface, member, signature, destination;
    std::string inhibit[4];  // what, who, why, mode
    int released = -1;       // the reading end of the inhibitor handed out; EOF once it is released

private:
    static int Filter(sd_bus_message* message, void* self, sd_bus_error*)
    {
        return static_cast<FakeLogind*>(self)->Handle(message);
    }
    int Handle(sd_bus_message* message)
    {
        if (sd_bus_message_is_method_call(message, nullptr, nullptr) <= 0)
            return 0;
        ++calls;
        path = sd_bus_message_get_path(message) ? sd_bus_message_get_path(message) : "";
        interface = sd_bus_message_get_interface(message) ? sd_bus_message_get_interface(message) : "";
        member = sd_bus_message_get_member(message) ? sd_bus_message_get_member(message) : "";
        destination = sd_bus_message_get_destination(message) ? sd_bus_message_get_destination(message) : "";
        signature = sd_bus_message_get_signature(message, 1) ? sd_bus_message_get_signature(message, 1) : "";
        done_ = true;
        if (member == "Inhibit") {
            const char* fields[4] = {};
            if (sd_bus_message_read(message, "ssss", &fields[0], &fields[1], &fields[2], &fields[3]) >= 0)
                for (int i = 0; i < 4; ++i)
                    inhibit[i] = fields[i];
            if (!errorName_.empty())
                return sd_bus_reply_method_errorf(message, errorName_.c_str(), "%s", errorMessage_.c_str());
            // As logind does: the caller holds the writing end, and its closing is the release.
            int pipe[2] = {-1, -1};
            if (::pipe2(pipe, O_CLOEXEC) != 0)
                return -errno;
            released = pipe[0];
            const int replied = sd_bus_reply_method_return(message, "h", pipe[1]);
            ::close(pipe[1]);
            return replied;
        }
        int flag = -1;
        if (sd_bus_message_read(message, "b", &flag) >= 0)
            interactive = flag;
        if (errorName_.empty())
            return sd_bus_reply_method_return(message, nullptr);
        return sd_bus_reply_method_errorf(message, errorName_.c_str(), "%s", errorMessage_.c_str());
    }
    void Serve()
    {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        sd_bus* bus = nullptr;
        sd_id128_t id;
        if (sd_bus_new(&bus) < 0 || sd_id128_randomize(&id) < 0 || sd_bus_set_fd(bus, fd, fd) < 0 ||
            sd_bus_set_server(bus, 1, id) < 0 || sd_bus_add_filter(bus, nullptr, &FakeLogind::Filter, this) < 0 ||
            sd_bus_start(bus) < 0) {
            sd_bus_unref(bus);
            return;
        }
        // Serve until the one call is answered or the client goes away, however long a loaded
        // machine keeps the client from calling (its own call has a limit; a client that is
        // gone ends the wait at once).
        while (!done_) {
            const int processed = sd_bus_process(bus, nullptr);
            if (processed < 0)
                break;
            if (processed == 0 && sd_bus_wait(bus, UINT64_MAX) < 0)
                break;
        }
        sd_bus_flush(bus);
        sd_bus_flush_close_unref(bus);
    }

    std::string socket_;
    std::string errorName_;
    std::string errorMessage_;
    int listen_ = -1;
    bool done_ = false;
    std::thread thread_;
};


// Whether the inhibitor's other end has been closed by every holder (the caller released it).
inline bool InhibitorReleased(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1)
        return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 0;
}

}  // namespace testsupport
