#pragma once

#include "core/secrets/password_store.h"

#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace tarnwick {

class MasterServer;
class MessageSink;

// The whole list file of a master: the XML declaration, the masterserver element with the
// master's endpoint and one server element per record in list order, 8-bit text with CR LF line
// ends.
// With keepFilePasswords, passwords the file held in the clear are written back (WriteXml).
std::string ListFileText(const MasterServer& master, bool keepFilePasswords = false);

// Writes the master's list file (GetListFileName() in folder) so that it replaces the old one
// whole or not at all, then brings the store's passwords of that file in step with the records:
// entries are set for new and changed passwords and removed for servers that left or whose
// password was emptied; the others are not touched. Reports nothing; false when the file could
// not be written, with the reason in reason when given (the old one is then unchanged and no
// password is touched). A file that its load could not read and could not keep a copy of is not
// replaced while it is there (master.ListFile().guarded). A null store keeps no passwords.
// Passwords read from the file's legacy attribute stay in the file while no store takes them:
// when the store is null or unavailable, or refuses the changes.
bool SaveList(MasterServer& master, const std::filesystem::path& folder, PasswordStore* passwords,
              std::string* reason = nullptr);

// Why SaveList would not replace the list file now (it is guarded and still there); nothing
// when it would.
std::optional<std::string> SaveRefusal(const MasterServer& master,
                                       const std::filesystem::path& folder);

// What the user reads when a load merged records (master.ListFile().merged above 0).
std::string MergedRecordsNote(const MasterServer& master, const std::filesystem::path& folder);

// Reads the master's list file from folder into its (normally empty) list, the join passwords
// with one search of the store, and notes what it found in master.ListFile(). False without a
// message when there is no such file; false with the "Parse Error" message through messages
// when it cannot be read or does not parse, and then no record is made. Such a file is first
// kept aside (KeepUnreadableCopy, MoveUnreadableAside), since the next save would replace it,
// and the message ends by naming the copy, or, when no copy could be made, by saying that the
// list will not be saved until the file is moved. Records of an address named twice are merged
// (MergeDuplicateRecords). Temporary files of saves that were killed are removed first.
bool LoadList(MasterServer& master, const std::filesystem::path& folder, PasswordStore* passwords,
              MessageSink* messages);
// The same for a list file's bytes (without keeping anything aside); location names the file in
// the message.
bool ReadListText(MasterServer& master, std::string_view bytes, const std::string& location,
                  PasswordStore* passwords, MessageSink* messages);

// Makes a record for every server element below the document element (at any depth), in
// document order, and fills it (ReadXml). A server element without "host" or "port" is skipped.
void ReadServers(MasterServer& master, const pugi::xml_node& documentElement,
                 const PasswordMap& stored);

} // namespace tarnwick
