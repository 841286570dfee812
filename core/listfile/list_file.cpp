#include "listfile/list_file.h"

#include "listfile/eight_bit_text.h"
#include "listfile/parse_error.h"
#include "listfile/replace_file.h"
#include "listfile/server_xml.h"
#include "listfile/xml_escape.h"
#include "masters/master_server.h"
#include "messages/message_sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

std::string ListFileText(const MasterServer& master) {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<masterserver host=\"";
    AppendXmlEscaped(text, master.GetHost());
    text += "\" port=\"";
    text += std::to_string(master.GetPort());
    text += "\">\r\n";
    for (const auto& server : master.Servers()) {
        WriteXml(*server, text);
        text += "\r\n";
    }
    text += "</masterserver>\r\n";
    return text;
}

bool SaveList(const MasterServer& master, const std::filesystem::path& folder,
              PasswordStore* passwords) {
    const std::string name = master.GetListFileName();
    if (!ReplaceFile(folder / name, ListFileText(master))) {
        return false;
    }
    if (passwords != nullptr) {
        const PasswordChanges changes =
            DiffPasswords(passwords->LoadPasswords(name), WantedPasswords(master));
        if (!changes.empty()) {
            passwords->SaveChanges(name, changes);
        }
    }
    return true;
}

void ReadServers(MasterServer& master, const pugi::xml_node& documentElement,
                 const PasswordMap& stored) {
    static const pugi::xpath_query serverPath(".//server");
    for (const pugi::xpath_node& node : serverPath.evaluate_node_set(documentElement)) {
        const pugi::xml_node element = node.node();
        const pugi::xml_attribute host = element.attribute("host");
        const pugi::xml_attribute port = element.attribute("port");
        if (!host || !port) {
            continue;
        }
        GameServer* server = master.CreateServer(EightBitFromUtf8(host.value()),
                                                 ParseLeadingInt(EightBitFromUtf8(port.value())));
        ReadXml(*server, element, stored);
    }
}

bool ReadListText(MasterServer& master, std::string_view bytes, const std::string& location,
                  PasswordStore* passwords, MessageSink* messages) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        ReportParseError(LocateParseError(bytes, result, location), messages);
        return false;
    }
    const PasswordMap stored =
        passwords != nullptr ? passwords->LoadPasswords(master.GetListFileName()) : PasswordMap();
    ReadServers(master, document.document_element(), stored);
    return true;
}

bool LoadList(MasterServer& master, const std::filesystem::path& folder, PasswordStore* passwords,
              MessageSink* messages) {
    const std::filesystem::path path = folder / master.GetListFileName();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return false;
    }
    std::string bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, reason)) {
        ParseError failure;
        failure.location = FileUrl(path);
        failure.reason = reason;
        ReportParseError(failure, messages);
        return false;
    }
    return ReadListText(master, bytes, FileUrl(path), passwords, messages);
}

} // namespace tarnwick
