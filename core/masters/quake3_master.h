#pragma once

#include "core/masters/master_server.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The Quake 3 family master: one "getservers" datagram out, a "getserversResponse" answer of
// one or more datagrams back, each a run of 4 address and 2 port bytes (big-endian) behind a
// separator. A datagram may end with an "EOT" entry (more to come) and the last of the answer
// with "EOF"; without EOF the answer ends when the master stays silent for the time-out.
//
// Beside it goes the extended request for IPv6 servers; its "getserversExtResponse" answer ends
// the same way, and a fetch with both out is complete once both have ended in EOF (or, after
// one EOF, when the other stays silent for a second).
class Quake3Master : public MasterServer {
public:
    static constexpr int kTimeoutSeconds = 5;

    Quake3Master(std::string host, std::uint16_t port, const CountryLookup* countries);

    // Connects, sends GetRequest, merges datagrams until EOF, silence or a fetch limit, closes.
    // False when the master could not be reached (connection or send failed).
    bool QueryMaster(int option = 0) override;
    std::uint16_t GetDefaultPort() const override { return 27970; }
    std::string GetListFileName() const override { return "Q3Servers.xml"; }

    // Waits for one datagram and merges it; true when the answer is complete (EOF, silence, a
    // receive error or a fetch limit).
    virtual bool ReadReply();
    // The request datagram, final zero byte included. The option is ignored.
    virtual std::string GetRequest(int option = 0) const;
    // The same request for IPv6 servers ("getserversExt GAME PROTOCOL ipv6" and the same
    // filter words), sent beside it unless turned off; a master that does not know it ignores
    // it. Empty for a game whose masters have none.
    virtual std::string GetExtendedRequest() const;
    void SetAsksForIPv6(bool asks) { asksForIPv6_ = asks; }
    bool AsksForIPv6() const { return asksForIPv6_; }

    // Merges one datagram into the list: every unseen address becomes a record appended to
    // NewServers(). A datagram that is not a list reply changes nothing. True when the datagram
    // carried the EOF entry that ends the answer. An extended reply ("getserversExtResponse")
    // adds its IPv4 and IPv6 entries alike.
    bool MergeReply(std::string_view datagram);
    // Marked with FF FF FF FF, or failing that named "getserversResponse" at offset 4.
    static bool IsListReply(std::string_view datagram);

protected:
    std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                           std::string nationality) const override;
    std::unique_ptr<MasterServer> MakeEmptyCopy() const override {
        return Quake3CopyAs<Quake3Master>();
    }
    // An empty copy of a family class that asks as this one does (for IPv6 too or not).
    template <class Family>
    std::unique_ptr<MasterServer> Quake3CopyAs() const {
        std::unique_ptr<Family> copy = EmptyCopyAs<Family>();
        copy->SetAsksForIPv6(asksForIPv6_);
        return copy;
    }

private:
    // How a datagram ended.
    enum class ReplyEnd { NotAList, More, EndOfTransmission, EndOfFile, ExtendedEndOfFile };
    ReplyEnd MergeListReply(std::string_view datagram);

    // Within one fetch: whether a list reply came, and whether the last one ended in EOT (so it
    // may have been the last datagram). With the extended request out, the answer is complete
    // once both answers have ended in EOF.
    bool sawList_ = false;
    bool mayBeLast_ = false;
    bool extendedSent_ = false;
    bool plainEnded_ = false;
    bool extendedEnded_ = false;
    bool asksForIPv6_ = true;
};

} // namespace tarnwick
