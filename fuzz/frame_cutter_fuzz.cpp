// The downstream frame cutter together with the handshake reply parsers. The first input byte
// chooses the receive size and the point where the session is resumed; the rest is the downstream.
// The first frame is a new-handshake reply; at the resume point the held bytes are set aside, the
// next frame is a reconnect reply, and the set-aside bytes go back in front of what follows. Every
// byte fed is either cut into a frame, still held or set aside; a full buffer always holds a frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "net/frame_cutter.h"
#include "net/handshake_reply.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void ParseReply(std::string_view body, bool reconnect) {
    try {
        if (reconnect) {
            auto r = net::goscon::ParseReconnReply(body);
            if (r.status) Check(*r.status >= 0);
        } else {
            auto r = net::goscon::ParseNewReply(body);
            if (r.id != 0) Check(r.serverKey > 1);
        }
    } catch (const std::runtime_error&) {
        // A reply that cannot be handled: the connection reports a receive error.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    ++data;
    --size;
    const std::size_t receive = 1 + (std::size_t{control} * 517) % 8192;
    const std::size_t resumeAfter = control & 0x0F;  // receives before the resume

    auto cutter = std::make_unique<net::FrameCutter>();
    std::size_t fed = 0, cut = 0, receives = 0;
    bool newReply = true, reconnReply = false;
    while (fed < size) {
        if (receives == resumeAfter) {
            cutter->SetAside();
            reconnReply = true;
        }
        cutter->Compact();
        std::size_t n = std::min({receive, cutter->Free(), size - fed});
        Check(n > 0);
        std::memcpy(cutter->WritePtr(), data + fed, n);
        cutter->Commit(n);
        fed += n;
        ++receives;
        for (;;) {
            std::string_view body;
            auto r = cutter->Next(body);
            if (r == net::FrameCutter::Result::TooLong) return 0;
            if (r == net::FrameCutter::Result::NeedMore) {
                Check(cutter->Count() < net::FrameCutter::BUFF_SIZE);
                break;
            }
            Check(body.size() < net::FrameCutter::kRefusedLength);
            std::size_t length = body.size();
            if (newReply || reconnReply) {
                ParseReply(body, reconnReply);
                cutter->Consume(length);
                cut += length + net::FrameCutter::HEADLEN;
                if (reconnReply) cutter->Restore();
                newReply = reconnReply = false;
                continue;
            }
            cutter->Consume(length);
            cut += length + net::FrameCutter::HEADLEN;
        }
        Check(cut + cutter->Count() + cutter->AsideCount() == fed);
    }
    return 0;
}
