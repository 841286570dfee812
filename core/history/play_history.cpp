/*
 * Records which servers were played on and keeps them as one list, newest first. MakePlayRecord
 * copies what is needed out of the server, so a record does not depend on it afterwards. Add puts
 * a new game at the front, while Append rebuilds a stored list from its front to its back; both
 * use SameServer to keep one record per server.
 */
#include "core/history/play_history.h"

#include "core/servers/game_server.h"
#include "core/transport/address_text.h"

#include <algorithm>
#include <chrono>

namespace tarnwick {

namespace {

// Hosts are compared as exact text, so two spellings of one host count as two servers.
bool SameServer(const PlayRecord& a, const PlayRecord& b) {
    return a.game == b.game && a.port == b.port && a.host == b.host;
}

} // namespace

PlayRecord MakePlayRecord(GameId game, const GameServer& server, std::int64_t time) {
    PlayRecord record;
    record.game = game;
    record.host = server.GetHost();
    record.port = server.GetPort();
    record.name = server.GetName();
    record.map = server.GetMap();
    record.time = time;
    return record;
}

std::int64_t PlayTimeNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string PlayRecord::AddressKey() const {
    // Written as the server records write theirs, so the two compare.
    return JoinHostPort(host, static_cast<std::uint16_t>(port));
}

void PlayHistory::Add(PlayRecord record) {
    // Must come before the insert: the new record matches itself and would be erased too.
    std::erase_if(records_, [&](const PlayRecord& held) { return SameServer(held, record); });
    records_.insert(records_.begin(), std::move(record));
    if (records_.size() > kMaxEntries) {
        records_.resize(kMaxEntries);
    }
}

void PlayHistory::Append(PlayRecord record) {
    // The first record of a server wins, so records must be appended newest first.
    const bool held = std::any_of(records_.begin(), records_.end(), [&](const PlayRecord& other) {
        return SameServer(other, record);
    });
    if (!held && records_.size() < kMaxEntries) {
        records_.push_back(std::move(record));
    }
}

std::vector<PlayRecord> PlayHistory::OfGame(GameId game) const {
    std::vector<PlayRecord> records;
    std::copy_if(records_.begin(), records_.end(), std::back_inserter(records),
                 [game](const PlayRecord& record) { return record.game == game; });
    return records;
}

} // namespace tarnwick
