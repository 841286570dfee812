#include "core/listfile/list_file.h"

#include "core/listfile/list_elements.h"
#include "core/listfile/parse_error.h"
#include "core/listfile/read_file.h"
#include "core/listfile/replace_file.h"
#include "core/listfile/server_xml.h"
#include "core/listfile/unreadable_copy.h"
#include "core/listfile/xml_escape.h"
#include "core/masters/master_server.h"
#include "core/messages/message_sink.h"
#include "core/text/eight_bit_text.h"

#include <optional>

namespace tarnwick {

namespace {

// Every non-empty join password of the list, by address key; of two records with one address
// the later wins, as it does in the master's index.
PasswordMap WantedPasswords(const MasterServer& master) {
    PasswordMap wanted;
    for (const auto& server : master.Servers()) {
        if (!server->password.empty()) {
            wanted[server->GetAddressKey()] = server->password;
        }
    }
    return wanted;
}

// A record for a server element with a "host" and a "port".
void ReadServer(MasterServer& master, const pugi::xml_node& element, const PasswordMap& stored) {
    const pugi::xml_attribute host = element.attribute("host");
    const pugi::xml_attribute port = element.attribute("port");
    if (!host || !port) {
        return;
    }
    GameServer* server = master.CreateServer(EightBitFromUtf8(host.value()),
                                             ParseLeadingInt(EightBitFromUtf8(port.value())));
    ReadXml(*server, element, stored);
}

// The servers of one child of the document element, itself included, in document order.
void ReadServersAt(MasterServer& master, const pugi::xml_node& element, const PasswordMap& stored) {
    if (std::string_view(element.name()) == "server") {
        ReadServer(master, element, stored);
    }
    ReadServers(master, element, stored);
}

PasswordMap StoredPasswords(const MasterServer& master, PasswordStore* passwords) {
    return passwords != nullptr ? passwords->LoadPasswords(master.GetListFileName())
                                : PasswordMap();
}

// Reads the file element by element, so that only one element's tree is held at a time beside
// the records; false when an element does not parse, and then the records it made are gone.
bool ReadElementByElement(MasterServer& master, const ListElements& list,
                          const PasswordMap& stored) {
    const std::size_t before = master.Servers().size();
    for (const std::string_view bytes : list.elements) {
        pugi::xml_document element;
        if (!element.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, list.encoding)) {
            while (master.Servers().size() > before) {
                master.RemoveServer(master.Servers().back().get());
            }
            return false;
        }
        ReadServersAt(master, element.document_element(), stored);
    }
    return true;
}

// Reads the bytes into the master's list; the error when they do not parse (no record is then
// made).
std::optional<ParseError> ParseListText(MasterServer& master, std::string_view bytes,
                                        const std::string& location, PasswordStore* passwords) {
    if (const std::optional<ListElements> list = CutListElements(bytes)) {
        if (ReadElementByElement(master, *list, StoredPasswords(master, passwords))) {
            master.ListFile().merged = master.MergeDuplicateRecords();
            return std::nullopt;
        }
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        return LocateParseError(bytes, result, location);
    }
    ReadServers(master, document.document_element(), StoredPasswords(master, passwords));
    master.ListFile().merged = master.MergeDuplicateRecords();
    return std::nullopt;
}

// Notes an unreadable file in the master and reports it: the "Parse Error" message, then where
// the file was kept for the user, or, when no copy could be kept (guardReason says why), that
// the file is guarded. An empty file has nothing to lose and is neither.
void ReportUnreadable(MasterServer& master, const ParseError& error,
                      const std::optional<std::filesystem::path>& kept,
                      const std::optional<std::string>& guardReason, MessageSink* messages) {
    ListFileState& state = master.ListFile();
    state.unreadable = true;
    state.guarded = guardReason.has_value();
    state.guardReason = guardReason.value_or("");
    std::string text = ParseErrorMessage(error);
    if (kept) {
        text += KeptAsideNote(*kept);
    } else if (guardReason) {
        text += GuardedNote(*guardReason);
    }
    if (messages != nullptr) {
        messages->ShowMessage(text);
    }
}

// The list file's text in pieces of about kPieceBytes, each handed to write; false when a
// write failed.
bool WriteListFile(const MasterServer& master, bool keepFilePasswords, const WritePiece& write) {
    constexpr std::size_t kPieceBytes = 1 << 20;
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<masterserver host=\"";
    AppendXmlEscaped(text, master.GetHost());
    text += "\" port=\"";
    text += std::to_string(master.GetPort());
    text += "\">\r\n";
    for (const auto& server : master.Servers()) {
        WriteXml(*server, text, keepFilePasswords);
        text += "\r\n";
        if (text.size() >= kPieceBytes) {
            if (!write(text)) {
                return false;
            }
            text.clear();
        }
    }
    text += "</masterserver>\r\n";
    return write(text);
}

} // namespace

std::string ListFileText(const MasterServer& master, bool keepFilePasswords) {
    std::string text;
    WriteListFile(master, keepFilePasswords, [&text](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

std::optional<std::string> SaveRefusal(const MasterServer& master,
                                       const std::filesystem::path& folder) {
    std::error_code error;
    if (!master.ListFile().guarded ||
        std::filesystem::symlink_status(folder / master.GetListFileName(), error).type() ==
            std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    return "the file there could not be read and no copy of it could be kept (" +
           master.ListFile().guardReason + "); move it elsewhere so that the list can be saved";
}

std::string MergedRecordsNote(const MasterServer& master, const std::filesystem::path& folder) {
    return "The server list " + (folder / master.GetListFileName()).string() + " held " +
           std::to_string(master.ListFile().merged) +
           " more records of servers it already listed; each server is listed once now, in all "
           "of its favourite groups.";
}

bool SaveList(MasterServer& master, const std::filesystem::path& folder, PasswordStore* passwords,
              std::string* reason) {
    const std::string name = master.GetListFileName();
    if (const std::optional<std::string> refusal = SaveRefusal(master, folder)) {
        if (reason != nullptr) {
            *reason = *refusal;
        }
        return false;
    }
    // A guarded file the user has moved away: nothing is lost by writing the list there now.
    master.ListFile().guarded = false;
    const bool storeAnswers = passwords != nullptr && passwords->IsAvailable();
    const auto listFile = [&master](bool keepFilePasswords) {
        return [&master, keepFilePasswords](const WritePiece& write) {
            return WriteListFile(master, keepFilePasswords, write);
        };
    };
    if (!ReplaceFileWith(folder / name, listFile(!storeAnswers), reason)) {
        return false;
    }
    if (passwords != nullptr) {
        const PasswordChanges changes =
            DiffPasswords(passwords->LoadPasswords(name), WantedPasswords(master));
        if (!changes.empty() && !passwords->SaveChanges(name, changes) && storeAnswers) {
            // The store took the file's passwords off it but did not keep them: put them back.
            ReplaceFileWith(folder / name, listFile(true));
        }
    }
    return true;
}

void ReadServers(MasterServer& master, const pugi::xml_node& documentElement,
                 const PasswordMap& stored) {
    static const pugi::xpath_query serverPath(".//server");
    for (const pugi::xpath_node& node : serverPath.evaluate_node_set(documentElement)) {
        ReadServer(master, node.node(), stored);
    }
}

bool ReadListText(MasterServer& master, std::string_view bytes, const std::string& location,
                  PasswordStore* passwords, MessageSink* messages) {
    if (const std::optional<ParseError> error = ParseListText(master, bytes, location, passwords)) {
        ReportParseError(*error, messages);
        return false;
    }
    return true;
}

bool LoadList(MasterServer& master, const std::filesystem::path& folder, PasswordStore* passwords,
              MessageSink* messages) {
    const std::filesystem::path path = folder / master.GetListFileName();
    master.ListFile() = ListFileState();
    RemoveAbandonedTemporaries(path);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return false;
    }
    // A file that cannot be read or does not parse is kept aside first: the next save replaces
    // the file with the (then empty or new) list.
    std::string bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, reason)) {
        ParseError failure;
        failure.location = FileUrl(path);
        failure.reason = reason;
        std::string notKept;
        const std::optional<std::filesystem::path> aside = MoveUnreadableAside(path, &notKept);
        ReportUnreadable(master, failure, aside, aside ? std::nullopt : std::optional(notKept),
                         messages);
        return false;
    }
    if (const std::optional<ParseError> failure =
            ParseListText(master, bytes, FileUrl(path), passwords)) {
        std::string notKept;
        const std::optional<std::filesystem::path> copy = KeepUnreadableCopy(path, bytes, &notKept);
        // An empty file has nothing to lose: the next save may replace it.
        ReportUnreadable(master, *failure, copy,
                         copy || bytes.empty() ? std::nullopt : std::optional(notKept), messages);
        return false;
    }
    return true;
}

} // namespace tarnwick
