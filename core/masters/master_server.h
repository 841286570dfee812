#pragma once

#include "servers/game_server.h"
#include "transport/socket_connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class CountryLookup;

// One game's list of server records with its index by address key ("host:port"), and the
// protocol that asks the game's master server for more. The master owns every record of its
// game; all other lists hold plain pointers.
class MasterServer : public SocketConnection {
public:
    // countries stamps new records with their country code; it may be null (no codes) and must
    // outlive the master.
    MasterServer(std::string host, std::uint16_t port, const CountryLookup* countries);
    virtual ~MasterServer();

    // Asks the master and creates a record for every address not yet listed, appending it to
    // NewServers(). True when the master was reached and its answer taken. The option is
    // passed to the request builder, which ignores it.
    virtual bool QueryMaster(int option = 0) = 0;
    // The port the game's servers listen on when none is given (not the master's port).
    virtual std::uint16_t GetDefaultPort() const = 0;
    virtual std::string GetListFileName() const = 0;

    // Lists the record and indexes it under its address key, replacing an entry under that key;
    // does not check for duplicates.
    GameServer* AddServer(std::unique_ptr<GameServer> server);
    // A new record of the game's server class for host and the port's low 16 bits, added.
    GameServer* CreateServer(const std::string& host, long port);

    bool IsNewAddress(std::string_view host, std::uint16_t port) const;
    GameServer* FindServer(std::string_view host, std::uint16_t port) const;
    // Unlists the record and deletes it. The newest record listed under its key leaves the index.
    void RemoveServer(GameServer* server);
    // Deletes every record that did not answer (ping 9999) and belongs to no favourite group
    // (an empty favourites map).
    void DeleteOldServers();
    void ClearNewServers() { newServers_.clear(); }
    // Adds the unseen addresses of "host:port" lines; returns how many were added. Blanks and
    // control bytes around a host or a port are dropped; an empty host, or one that still holds
    // a control byte, is skipped.
    int AddServersFromText(std::string_view text);

    const std::vector<std::unique_ptr<GameServer>>& Servers() const { return servers_; }
    const std::vector<GameServer*>& NewServers() const { return newServers_; }
    const std::string& GetHost() const { return host_; }
    std::uint16_t GetPort() const { return port_; }

protected:
    // The game's server class for a new record.
    virtual std::unique_ptr<GameServer> MakeServer(std::string host, std::uint16_t port,
                                                   std::string nationality) const = 0;
    // Creates and appends to NewServers() when the address is unseen; true when it was.
    bool AddNewAddress(const std::string& host, std::uint16_t port);
    // Connects to the master over UDP and sends the request; false, and closed, on failure.
    bool SendRequest(const std::string& request);
    // The host text of four address bytes, most significant first ("%d.%d.%d.%d").
    static std::string DottedAddress(std::string_view bytes);

private:
    static std::string AddressKey(std::string_view host, std::uint16_t port);

    std::string host_;
    std::uint16_t port_;
    const CountryLookup* countries_;
    std::vector<std::unique_ptr<GameServer>> servers_;
    std::vector<GameServer*> newServers_;
    std::unordered_map<std::string, GameServer*> serverIndex_;
};

} // namespace tarnwick
