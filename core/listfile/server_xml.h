#pragma once

#include "core/secrets/password_store.h"
#include "core/servers/game_server.h"
#include "core/servers/info_map.h"

#include <pugixml.hpp>
#include <string>

namespace tarnwick {

// Appends the server element of one record to a list file's text: address and ping, its
// settings, its players and its favourite groups, every line ending in CR LF. The join password
// is not written, except that with keepFilePassword a password the file already held in the
// clear (filePassword, still the record's password) is written back as it was.
void WriteXml(const GameServer& server, std::string& text, bool keepFilePassword = false);
// Appends the player element of one player map.
void WritePlayerXml(const InfoMap& player, std::string& text);

// Fills a new record from its server element: the join password from stored (the entry under the
// record's address key) or else from a legacy "password" attribute (kept in filePassword too),
// the settings, players and favourite groups: the data, player and group elements in the
// element's own serverinfo, players and favourites children (never those of a server nested
// deeper, which is a record of its own). Data elements without "key" or "value" and group
// elements without "name" are skipped; the ping is the stored "ping" setting.
void ReadXml(GameServer& server, const pugi::xml_node& element, const PasswordMap& stored);
// The player map of a player element: one pair per attribute, in attribute order. An attribute
// whose name would not make an attribute name again when written back is left out, so a saved
// file always reads again.
InfoMap ReadPlayerXml(const pugi::xml_node& element);

} // namespace tarnwick
