/*
 * Keeps the server records of one master and the account of its current or last fetch. servers_
 * owns the records, while serverIndex_ (by address key) and newServers_ hold plain pointers to
 * them, so a change to one has to keep the others in step. MakeFetchCopy makes an empty master
 * that knows the addresses already listed; after that copy has fetched, AdoptFetch moves its
 * records over. Within a fetch, BeginFetch resets the report and sets the deadline, the receiving
 * and adding methods count against the limits, and EndFetch stores the outcome.
 */
#include "core/masters/master_server.h"

#include "core/country/country_lookup.h"
#include "core/servers/info_map.h"
#include "core/transport/address_text.h"

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarnwick {

namespace {

constexpr std::size_t kIndexBuckets = 1337;

bool IsControl(char c) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed and would pass
    // for a control byte.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Blanks and control bytes around an imported token are not part of it: the list file drops
// control bytes, so a host that kept them would come back as another record after a save.
std::string_view Trimmed(std::string_view token) {
    const auto isAround = [](char c) { return c == ' ' || IsControl(c); };
    while (!token.empty() && isAround(token.front())) {
        token.remove_prefix(1);
    }
    while (!token.empty() && isAround(token.back())) {
        token.remove_suffix(1);
    }
    return token;
}

} // namespace

MasterServer::MasterServer(std::string host, std::uint16_t port, const CountryLookup* countries)
    : host_(std::move(host)), port_(port), countries_(countries) {
    serverIndex_.reserve(kIndexBuckets);
}

MasterServer::~MasterServer() {
    // Last to first, as they were added.
    while (!servers_.empty()) {
        servers_.pop_back();
    }
}

// Lookups build their key here, but AddServer files a record under its own GetAddressKey(). Both
// must spell an address alike, or known servers would look new.
std::string MasterServer::AddressKey(std::string_view host, std::uint16_t port) {
    return JoinHostPort(host, port);
}

// Takes ownership and does not look for duplicates: a second record of one address joins servers_
// and takes over the index entry, while the first stays in the list. Callers that want one record
// per address ask IsNewAddress first.
GameServer* MasterServer::AddServer(std::unique_ptr<GameServer> server) {
    GameServer* added = server.get();
    serverIndex_[added->GetAddressKey()] = added;
    servers_.push_back(std::move(server));
    return added;
}

GameServer* MasterServer::CreateServer(const std::string& host, long port) {
    // Keeps the low 16 bits: 93496 becomes 27960, and -1 becomes 65535.
    const auto lowPort = static_cast<std::uint16_t>(static_cast<unsigned long>(port) & 0xFFFF);
    std::string nationality = countries_ != nullptr ? countries_->CountryOf(host) : std::string();
    return AddServer(MakeServer(host, lowPort, std::move(nationality)));
}

// In a fetch copy, listedBefore_ stands in for the records of the master it was made from, so an
// address that master knew is not new to the copy either.
bool MasterServer::IsNewAddress(std::string_view host, std::uint16_t port) const {
    const std::string key = AddressKey(host, port);
    return !serverIndex_.contains(key) && (listedBefore_.empty() || !listedBefore_.contains(key));
}

// Returns null when MakeEmptyCopy does. The copy gets the known addresses as strings and no
// pointers to records, so it does not depend on how long this list's records live.
std::unique_ptr<MasterServer> MasterServer::MakeFetchCopy() const {
    std::unique_ptr<MasterServer> copy = MakeEmptyCopy();
    if (!copy) {
        return copy;
    }
    copy->limits_ = limits_;
    copy->SetTimeout(TimeoutSeconds(), TimeoutMicroseconds());
    copy->listedBefore_.reserve(serverIndex_.size() + listedBefore_.size());
    for (const auto& [key, server] : serverIndex_) {
        copy->listedBefore_.insert(key);
    }
    // A copy made from a copy still knows the addresses of the first list.
    copy->listedBefore_.insert(listedBefore_.begin(), listedBefore_.end());
    return copy;
}

void MasterServer::AdoptFetch(MasterServer& copy) {
    lastFetch_ = copy.lastFetch_;
    // The copy's count is dropped and built up again below, because a record whose address this
    // list has gained meanwhile is not taken.
    lastFetch_.newRecords = 0;
    // This list may have taken an address meanwhile (a recently played server put into a
    // group): that record stays, the copy's goes.
    for (std::unique_ptr<GameServer>& server : copy.servers_) {
        if (IsNewAddress(server->GetHost(), server->GetPort())) {
            newServers_.push_back(AddServer(std::move(server)));
            ++lastFetch_.newRecords;
        }
    }
    // The copy's pointers now lead to records that moved here or are about to be destroyed with
    // its servers_, so they are all cleared. Moving a unique_ptr leaves the record where it is,
    // which keeps the pointers stored above valid.
    copy.newServers_.clear();
    copy.serverIndex_.clear();
    copy.servers_.clear();
}

GameServer* MasterServer::FindServer(std::string_view host, std::uint16_t port) const {
    const auto found = serverIndex_.find(AddressKey(host, port));
    return found == serverIndex_.end() ? nullptr : found->second;
}

bool MasterServer::AddNewAddress(const std::string& host, std::uint16_t port) {
    // Counted before the duplicate test, so listed covers known addresses as well.
    if (fetching_) {
        ++lastFetch_.listed;
    }
    if (!IsNewAddress(host, port)) {
        return false;
    }
    if (fetching_) {
        // With a limit of 2, the third new address sets the flag and is dropped, whereas a known
        // address returns earlier and leaves the flag alone. Outside a fetch there is no limit.
        if (lastFetch_.newRecords >= limits_.maxNewRecords) {
            lastFetch_.recordLimitReached = true;
            return false;
        }
        ++lastFetch_.newRecords;
    }
    newServers_.push_back(CreateServer(host, port));
    return true;
}

void MasterServer::BeginFetch() {
    lastFetch_ = MasterFetchReport();
    fetching_ = true;
    // Fixed once per fetch: datagrams that keep coming do not push it back.
    fetchDeadline_ = std::chrono::steady_clock::now() + limits_.total;
}

void MasterServer::EndFetch(MasterFetchOutcome outcome) {
    lastFetch_.outcome = outcome;
    fetching_ = false;
}

// Records are checked before time, so a fetch that has met both bounds is reported here as full.
// Reaching the limit exactly is enough; no further address has to arrive.
bool MasterServer::FetchLimitReached() {
    if (!fetching_) {
        return false;
    }
    if (lastFetch_.newRecords >= limits_.maxNewRecords) {
        lastFetch_.recordLimitReached = true;
        return true;
    }
    if (std::chrono::steady_clock::now() >= fetchDeadline_) {
        lastFetch_.timeLimitReached = true;
        return true;
    }
    return false;
}

std::chrono::milliseconds MasterServer::FetchTimeLeft() const {
    // Rounded up, so 0.2 ms left counts as 1 ms and a result of 0 means that the deadline has
    // really come.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        fetchDeadline_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

// Waits for the shortest of the usual time-out, quickFinish (only if mayBeLast), most and the time
// left in the fetch. With a time-out of 5 s and 2 s left, it waits 2 s, and if nothing comes
// timeLimitReached is set.
std::optional<std::string>
MasterServer::ReceiveForFetch(bool mayBeLast, std::optional<std::chrono::microseconds> most) {
    std::chrono::microseconds wait = Timeout();
    if (mayBeLast && limits_.quickFinish) {
        wait = std::min<std::chrono::microseconds>(wait, *limits_.quickFinish);
    }
    if (most) {
        wait = std::min(wait, *most);
    }
    if (!fetching_) {
        return Receive(wait);
    }
    const auto left = std::chrono::ceil<std::chrono::microseconds>(
        fetchDeadline_ - std::chrono::steady_clock::now());
    // Taken before the wait: it tells whether the deadline or an ordinary time-out is what an
    // empty result means.
    const bool untilTheEnd = left <= wait;
    std::optional<std::string> datagram =
        Receive(std::max(std::min(wait, left), std::chrono::microseconds(0)));
    if (!datagram && untilTheEnd) {
        lastFetch_.timeLimitReached = true;
    }
    return datagram;
}

// On failure the fetch is already ended with its outcome, so the caller has only to return. On
// success both the connection and the fetch stay open.
bool MasterServer::SendRequest(const std::string& request) {
    if (!Connect(host_, port_, AF_UNSPEC, SOCK_DGRAM, IPPROTO_UDP)) {
        EndFetch(LastConnectWasUnresolved() ? MasterFetchOutcome::CannotResolve
                                            : MasterFetchOutcome::CannotReach);
        return false;
    }
    if (Send(request.data(), request.size()) < 0) {
        Close();
        EndFetch(MasterFetchOutcome::CannotReach);
        return false;
    }
    return true;
}

std::string MasterServer::DottedAddress(std::string_view bytes) {
    std::string host;
    host.reserve(15);
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            host.push_back('.');
        }
        host += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return host;
}

void MasterServer::RemoveServer(GameServer* server) {
    if (server == nullptr) {
        return;
    }
    const auto indexed = serverIndex_.find(server->GetAddressKey());
    // The entry may belong to another record with the same address; that one must stay findable,
    // so the pointer is compared too.
    if (indexed != serverIndex_.end() && indexed->second == server) {
        serverIndex_.erase(indexed);
    }
    const auto listed = std::find_if(servers_.rbegin(), servers_.rend(),
                                     [server](const auto& owned) { return owned.get() == server; });
    if (listed != servers_.rend()) {
        // A reverse iterator's base() points one element further on, hence the step first: for b
        // in [a, b, c], base() alone would erase c.
        servers_.erase(std::next(listed).base());
    }
}

namespace {

// A favourites entry of any value protects a server that did not reply. CountOldServers and
// DeleteOldServers share this test, so the count matches what a deletion would remove.
bool IsOld(const GameServer& server) {
    return server.ping == GameServer::kNoReply && server.favourites.GetCount() == 0;
}

} // namespace

int MasterServer::CountOldServers() const {
    return static_cast<int>(std::count_if(servers_.begin(), servers_.end(),
                                          [](const auto& server) { return IsOld(*server); }));
}

void MasterServer::DeleteOldServers() {
    std::erase_if(servers_, [this](const std::unique_ptr<GameServer>& server) {
        const bool old = IsOld(*server);
        if (old) {
            // The index entry goes while the record is still alive, since its key is read from the
            // record.
            const auto indexed = serverIndex_.find(server->GetAddressKey());
            if (indexed != serverIndex_.end() && indexed->second == server.get()) {
                serverIndex_.erase(indexed);
            }
        }
        return old;
    });
}

namespace {

// The later record of one address goes into the earlier one (MergeDuplicateRecords).
void FoldInto(GameServer& first, const GameServer& later) {
    for (const auto& [group, member] : later.favourites.Pairs()) {
        // A membership ("1") wins over a left-over "0"; any entry keeps protecting the server.
        if (!first.favourites.Contains(group) || ParseLeadingInt(member) != 0) {
            first.favourites.SetAt(group, member);
        }
    }
    // These four are taken together so that ping, info and players describe the same reply. A
    // later record without a reply leaves the earlier one's data alone.
    if (later.ping != GameServer::kNoReply) {
        first.info = later.info;
        first.players = later.players;
        first.bots = later.bots;
        first.ping = later.ping;
    }
    if (first.password.empty()) {
        first.password = later.password;
        first.filePassword = later.filePassword;
    }
}

} // namespace

// Keeps the first record of each address and returns how many later ones were folded into it: for
// A, B, A the third goes into the first and the result is 1.
std::size_t MasterServer::MergeDuplicateRecords() {
    std::unordered_map<std::string, GameServer*> firsts;
    firsts.reserve(servers_.size());
    std::size_t merged = 0;
    std::erase_if(servers_, [&](const std::unique_ptr<GameServer>& server) {
        const auto [at, isFirst] = firsts.emplace(server->GetAddressKey(), server.get());
        if (isFirst) {
            return false;
        }
        FoldInto(*at->second, *server);
        // The record is destroyed once the predicate returns true, so its pointer has to leave
        // newServers_ first.
        std::erase(newServers_, server.get());
        ++merged;
        return true;
    });
    if (merged > 0) {
        // The old index may point at a later duplicate that is now gone, because AddServer lets
        // the last one take the entry; firsts holds only records that were kept.
        serverIndex_ = std::move(firsts);
    }
    return merged;
}

// Reads alternating tokens, a host up to ":" and a port up to a newline: "a:1", newline, "b:2"
// gives a with port 1 and b with port 2. Returns the number of new addresses, not of lines. Empty
// tokens are skipped, so several colons before a host count as none.
int MasterServer::AddServersFromText(std::string_view text) {
    int added = 0;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ':') {
            ++at;
        }
        if (at >= text.size()) {
            break;
        }
        std::size_t hostEnd = std::min(text.find(':', at), text.size());
        std::string_view host = Trimmed(text.substr(at, hostEnd - at));
        // "[2001:db8::7]:27960": the host is what the brackets hold.
        if (host.starts_with('[')) {
            // The host was cut at its first colon, inside the brackets, so the whole text is
            // searched again. Unless a closing bracket with a colon after it and a valid IPv6
            // address are found, the short cut stands.
            const std::size_t open = text.find('[', at);
            const std::size_t close = text.find(']', open);
            if (close != std::string_view::npos && close + 1 < text.size() &&
                text[close + 1] == ':' && IsIPv6Address(text.substr(open + 1, close - open - 1))) {
                host = text.substr(open + 1, close - open - 1);
                hostEnd = close + 1;
            }
        }
        // May lie past the end when no colon was found, which is why the steps below compare it
        // with the size before they use it.
        at = hostEnd + 1;

        while (at < text.size() && text[at] == '\n') {
            ++at;
        }
        const std::size_t portEnd =
            at < text.size() ? std::min(text.find('\n', at), text.size()) : text.size();
        // Trimming also takes the carriage return off a line that ends in CR LF.
        const std::string_view portText =
            Trimmed(at < text.size() ? text.substr(at, portEnd - at) : "");
        at = portEnd + 1;

        // Only the low 16 bits of a port count, so a larger number wraps.
        const auto port =
            static_cast<std::uint16_t>(static_cast<unsigned>(ParseLeadingInt(portText)));
        // Trimmed clears only the ends, so a control byte within the host still rules the entry
        // out. The port has been consumed by then, and reading goes on with the next host.
        const bool usable = !host.empty() && std::none_of(host.begin(), host.end(), IsControl);
        if (usable && AddNewAddress(CanonicalHost(host), port)) {
            ++added;
        }
        // A fetch's record bound ends the text too; its time bound is the transfer's.
        if (fetching_ && lastFetch_.recordLimitReached) {
            break;
        }
    }
    return added;
}

} // namespace tarnwick
