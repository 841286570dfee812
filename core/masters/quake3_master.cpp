#include "core/masters/quake3_master.h"

#include "core/masters/extended_list_reply.h"
#include "core/servers/quake3_server.h"

namespace tarnwick {

namespace {

constexpr std::string_view kMarker = "\xFF\xFF\xFF\xFF";
constexpr std::string_view kKeyword = "getserversResponse";
// Marker, keyword and one separator.
constexpr std::size_t kFirstEntry = 23;
// Four address bytes, two port bytes, a separator.
constexpr std::size_t kEntryStride = 7;
constexpr std::size_t kEntryData = 6;
constexpr std::string_view kEndOfTransmission{"EOT\0", 4};
constexpr std::string_view kEndOfFile{"EOF\0", 4};
constexpr std::chrono::microseconds kOtherAnswerWait = std::chrono::seconds(1);

} // namespace

Quake3Master::Quake3Master(std::string host, std::uint16_t port, const CountryLookup* countries)
    : MasterServer(std::move(host), port, countries) {
    SetTimeout(kTimeoutSeconds);
}

std::string Quake3Master::GetRequest(int /*option*/) const {
    return std::string(kMarker) + std::string("getservers 68 empty full", 25);
}

std::string Quake3Master::GetExtendedRequest() const {
    return std::string(kMarker) + std::string("getserversExt Quake3Arena 68 ipv6 empty full", 45);
}

bool Quake3Master::QueryMaster(int option) {
    BeginFetch();
    sawList_ = false;
    mayBeLast_ = false;
    plainEnded_ = false;
    extendedEnded_ = false;
    extendedSent_ = false;
    if (!SendRequest(GetRequest(option))) {
        return false;
    }
    if (const std::string extended = asksForIPv6_ ? GetExtendedRequest() : std::string();
        !extended.empty()) {
        // The plain request is out already: a failure here costs only the IPv6 servers.
        extendedSent_ = Send(extended.data(), extended.size()) >= 0;
    }
    while (!ReadReply()) {
    }
    Close();
    EndFetch(sawList_ ? MasterFetchOutcome::Answered : MasterFetchOutcome::NoAnswer);
    return true;
}

bool Quake3Master::ReadReply() {
    // Once one answer has ended, the other comes at once or never (a master that does not
    // know the extended request): a short wait for it instead of the whole time-out.
    const bool oneEnded = plainEnded_ || extendedEnded_;
    const std::optional<std::string> datagram =
        ReceiveForFetch(mayBeLast_, oneEnded ? std::optional(kOtherAnswerWait) : std::nullopt);
    if (!datagram) {
        return true;
    }
    const ReplyEnd end = MergeListReply(*datagram);
    plainEnded_ = plainEnded_ || end == ReplyEnd::EndOfFile;
    extendedEnded_ = extendedEnded_ || end == ReplyEnd::ExtendedEndOfFile;
    if (end != ReplyEnd::NotAList) {
        sawList_ = true;
        mayBeLast_ = end == ReplyEnd::EndOfTransmission;
    }
    const bool complete = plainEnded_ && (extendedEnded_ || !extendedSent_);
    return complete || FetchLimitReached();
}

bool Quake3Master::IsListReply(std::string_view datagram) {
    return datagram.starts_with(kMarker) ||
           datagram.substr(std::min<std::size_t>(datagram.size(), 4)).starts_with(kKeyword);
}

bool Quake3Master::MergeReply(std::string_view datagram) {
    const ReplyEnd end = MergeListReply(datagram);
    return end == ReplyEnd::EndOfFile || end == ReplyEnd::ExtendedEndOfFile;
}

Quake3Master::ReplyEnd Quake3Master::MergeListReply(std::string_view datagram) {
    if (IsExtendedListReply(datagram)) {
        const ExtendedListReply reply = ReadExtendedListReply(datagram);
        for (const ListedAddress& address : reply.addresses) {
            AddNewAddress(address.host, address.port);
        }
        switch (reply.end) {
        case ListEnd::More:
            return ReplyEnd::More;
        case ListEnd::EndOfTransmission:
            return ReplyEnd::EndOfTransmission;
        case ListEnd::EndOfFile:
            return ReplyEnd::ExtendedEndOfFile;
        }
    }
    if (!IsListReply(datagram)) {
        return ReplyEnd::NotAList;
    }
    // An entry counts when its address and port bytes are all inside the datagram: a master
    // that splits a long answer ends every datagram but the last right after the final port
    // bytes, without the separator, and that entry is as good as any other.
    for (std::size_t at = kFirstEntry; at + kEntryData <= datagram.size(); at += kEntryStride) {
        const std::string_view entry = datagram.substr(at, kEntryData);
        if (entry.starts_with(kEndOfTransmission)) {
            return ReplyEnd::EndOfTransmission;
        }
        if (entry.starts_with(kEndOfFile)) {
            return ReplyEnd::EndOfFile;
        }
        const auto port = static_cast<std::uint16_t>(static_cast<unsigned char>(entry[4]) << 8 |
                                                     static_cast<unsigned char>(entry[5]));
        AddNewAddress(DottedAddress(entry), port);
    }
    return ReplyEnd::More;
}

std::unique_ptr<GameServer> Quake3Master::MakeServer(std::string host, std::uint16_t port,
                                                     std::string nationality) const {
    return std::make_unique<Quake3Server>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
