#include "core/listfile/server_xml.h"

#include "core/listfile/xml_escape.h"
#include "core/text/eight_bit_text.h"

#include <string_view>

namespace tarnwick {

namespace {

// The elements named item inside the server's own elements named group, in document order: a
// server element written by the program holds one "serverinfo", "players" and "favourites" each.
// Only the server's own children count, so that a server nested inside another (which makes a
// record of its own) does not add its data to the outer one as well; with descendant paths a
// file of servers nested in servers is read in quadratic time and memory.
template <typename Read>
void ForEachItem(const pugi::xml_node& server, const char* group, const char* item, Read read) {
    for (const pugi::xml_node& section : server.children(group)) {
        for (const pugi::xml_node& element : section.children(item)) {
            read(element);
        }
    }
}

std::string EightBit(const pugi::xml_attribute& attribute) {
    return EightBitFromUtf8(attribute.value());
}

// Player keys are written as they are, so only a key that is an XML name may be written.
bool IsWritableName(std::string_view name) {
    const auto isStart = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
               c >= 0x80;
    };
    const auto isPart = [&isStart](unsigned char c) {
        return isStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    };
    if (name.empty() || !isStart(static_cast<unsigned char>(name.front()))) {
        return false;
    }
    for (const char c : name) {
        if (!isPart(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

void WritePlayerXml(const InfoMap& player, std::string& text) {
    text += "\t\t\t<player ";
    for (const auto& [key, value] : player.Pairs()) {
        text += key;
        text += "=\"";
        AppendXmlEscaped(text, value);
        text += "\" ";
    }
    text += "/>\r\n";
}

void WriteXml(const GameServer& server, std::string& text, bool keepFilePassword) {
    text += "\t<server host=\"";
    AppendXmlEscaped(text, server.GetHost());
    text += "\" port=\"";
    text += std::to_string(server.GetPort());
    text += "\" ping=\"";
    text += std::to_string(server.ping);
    text += "\"";
    if (keepFilePassword && !server.filePassword.empty() &&
        server.filePassword == server.password) {
        text += " password=\"";
        AppendXmlEscaped(text, server.filePassword);
        text += "\"";
    }
    text += ">\r\n";

    text += "\t\t<serverinfo>\r\n";
    for (const auto& [key, value] : server.info.Pairs()) {
        text += "\t\t\t<data key=\"";
        AppendXmlEscaped(text, key);
        text += "\" value=\"";
        AppendXmlEscaped(text, value);
        text += "\"/>\r\n";
    }
    text += "\t\t</serverinfo>\r\n";

    if (!server.players.empty()) {
        text += "\t\t<players>\r\n";
        for (const InfoMap& player : server.players) {
            WritePlayerXml(player, text);
        }
        text += "\t\t</players>\r\n";
    }

    if (server.favourites.GetCount() > 0) {
        text += "\t\t<favourites>\r\n";
        for (const auto& [group, member] : server.favourites.Pairs()) {
            if (EqualsIgnoreCase(member, "1")) {
                text += "\t\t\t<group name=\"";
                AppendXmlEscaped(text, group);
                text += "\"/>\r\n";
            }
        }
        text += "\t\t</favourites>\r\n";
    }
    text += "\t</server>\r\n";
}

InfoMap ReadPlayerXml(const pugi::xml_node& element) {
    InfoMap player;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        std::string name = EightBitFromUtf8(attribute.name());
        if (IsWritableName(name)) {
            player.SetAt(name, EightBit(attribute));
        }
    }
    return player;
}

void ReadXml(GameServer& server, const pugi::xml_node& element, const PasswordMap& stored) {
    if (const auto found = stored.find(server.GetAddressKey()); found != stored.end()) {
        server.password = found->second;
        server.filePassword.clear();
    } else {
        server.password = EightBit(element.attribute("password"));
        server.filePassword = server.password;
    }

    if (const pugi::xml_attribute favourite = element.attribute("favourite");
        favourite && ParseLeadingInt(EightBit(favourite)) != 0) {
        server.favourites.SetFlag("Favourites", 1);
    }

    ForEachItem(element, "serverinfo", "data", [&server](const pugi::xml_node& data) {
        const pugi::xml_attribute key = data.attribute("key");
        const pugi::xml_attribute value = data.attribute("value");
        if (key && value) {
            server.info.SetAt(EightBit(key), EightBit(value));
        }
    });

    server.bots = 0;
    ForEachItem(element, "players", "player", [&server](const pugi::xml_node& node) {
        InfoMap player = ReadPlayerXml(node);
        if (ParseLeadingInt(player.Get("bot", "")) != 0) {
            ++server.bots;
        }
        server.players.push_back(std::move(player));
    });

    ForEachItem(element, "favourites", "group", [&server](const pugi::xml_node& group) {
        if (const pugi::xml_attribute name = group.attribute("name")) {
            server.favourites.SetFlag(EightBit(name), 1);
        }
    });

    server.ping = server.info.GetInt("ping", "9999");
}

} // namespace tarnwick
