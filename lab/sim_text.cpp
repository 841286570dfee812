#include "sim_text.h"

#include <array>

namespace tarnwick::lab {
namespace {

constexpr std::array<std::string_view, 64> kHandles{
    "Raptor",   "Sledge", "Quill",   "Nimbus", "Warden",  "Pixel",    "Orbit",  "Havoc",
    "Rook",     "Mantis", "Cinder",  "Dusk",   "Ember",   "Flux",     "Gravel", "Hex",
    "Ion",      "Jolt",   "Karma",   "Lynx",   "Moss",    "Nova",     "Onyx",   "Pike",
    "Quartz",   "Rift",   "Shade",   "Talon",  "Umbra",   "Vex",      "Wisp",   "Yarrow",
    "Zenith",   "Bolt",   "Crux",    "Drift",  "Echo",    "Fang",     "Grim",   "Hawk",
    "Ivy",      "Jinx",   "Kite",    "Lumen",  "Murk",    "Nyx",      "Prism",  "Rail",
    "Sprocket", "Thorn",  "Vortex",  "Wrench", "Zephyr",  "Badger",   "Cobalt", "Dynamo",
    "Falcon",   "Gecko",  "Harrier", "Jackal", "Kestrel", "Mongoose", "Otter",  "Pelican",
};

// Handles with one raw Latin-1 byte, as old clients send them.
constexpr std::array<std::string_view, 8> kLatin1Handles{
    "Andr\xE9",
    "L\xE9on",
    "J\xF6rg",
    "Bj\xF6rn",
    "Ren\xE9"
    "e",
    "Fran\xE7ois",
    "M\xFCller",
    "Se\xF1or",
};

constexpr std::array<std::string_view, 10> kClanTags{
    "[FTW]", "=DK=", "|Q|", "{OMG}", "-=X=-", ".:EU:.", "[RvR]", "<TNT>", "~Q3~", "(nub)",
};

constexpr std::array<std::string_view, 14> kRegions{
    "EU", "US", "RU", "DE", "FR", "NL", "UK", "PL", "SE", "BR", "AU", "FI", "CZ", "IT",
};

constexpr std::array<std::string_view, 12> kHostDecorations{
    "#1",          "#2",    "#3",   "| Public",    "| Clan",    "- 24/7",
    "| Beginners", "| Pro", "(EU)", "@ Frankfurt", "@ Chicago", "| fast dl",
};

} // namespace

// Every draw below is a statement of its own: the order in which a compiler evaluates the
// arguments of one call is unspecified, and the names must not depend on it.

SimText& SimText::Add(std::string_view text) {
    for (const char c : text) {
        wire += c;
        if (c == '^') {
            wire += '^';
        }
    }
    plain += text;
    return *this;
}

SimText& SimText::Add(int colour, std::string_view text) {
    wire += '^';
    wire += static_cast<char>('0' + colour % 10);
    return Add(text);
}

SimText MakePlayerName(Prng& prng) {
    std::string handle(prng.Percent(6) ? prng.Pick<std::string_view>(kLatin1Handles)
                                       : prng.Pick<std::string_view>(kHandles));
    if (prng.Percent(20)) {
        handle += std::to_string(prng.Between(1, 99));
    }
    SimText name;
    const auto style = prng.Below(20);
    if (style < 6) { // plain
        name.Add(handle);
    } else if (style < 12) { // one colour, reset at the end now and then
        name.Add(prng.Between(1, 7), handle);
        if (prng.Percent(30)) {
            name.Add(7, "");
        }
    } else if (style < 16) { // clan tag in its own colour
        const int colour = prng.Between(1, 9);
        name.Add(colour, prng.Pick<std::string_view>(kClanTags));
        name.Add(7, handle);
    } else if (style < 19) { // each half in a colour
        const std::size_t half = (handle.size() + 1) / 2;
        const int first = prng.Between(1, 6);
        const int second = prng.Between(0, 9);
        name.Add(first, std::string_view(handle).substr(0, half));
        name.Add(second, std::string_view(handle).substr(half));
    } else { // a caret smiley, sent as "^^"
        name.Add(prng.Between(1, 7), handle).Add(7, " ^_^");
    }
    return name;
}

SimText MakeBotName(Prng& prng, std::span<const std::string_view> names, std::string_view prefix) {
    SimText name;
    if (!prefix.empty()) {
        name.Add(1, prefix);
        name.Add(7, prng.Pick(names));
    } else {
        name.Add(prng.Pick(names));
    }
    return name;
}

SimText MakeHostname(Prng& prng, std::span<const std::string_view> themes) {
    SimText host;
    const auto style = prng.Below(16);
    const std::string_view region = prng.Pick<std::string_view>(kRegions);
    const std::string_view theme = prng.Pick(themes);
    if (style < 2) { // no colours at all
        host.Add(region).Add(" ").Add(theme);
    } else if (style < 8) {
        const int first = prng.Between(1, 6);
        const int second = prng.Between(1, 9);
        host.Add(first, region).Add(7, " | ").Add(second, theme);
    } else if (style < 12) {
        const int first = prng.Between(1, 9);
        const std::string_view tag = prng.Pick<std::string_view>(kClanTags);
        const int second = prng.Between(1, 6);
        host.Add(first, tag).Add(7, " ").Add(theme).Add(" ").Add(second, region);
    } else if (style == 12) { // a caret in the name itself
        host.Add(prng.Between(1, 6), "^_^ ").Add(7, theme).Add(" ").Add(region);
    } else {
        const int first = prng.Between(0, 9);
        const int second = prng.Between(1, 9);
        host.Add(first, theme).Add(second, " ").Add(region);
    }
    if (prng.Percent(50)) {
        host.Add(prng.Percent(50) ? 7 : prng.Between(1, 9), " ");
        host.Add(prng.Pick<std::string_view>(kHostDecorations));
    }
    return host;
}

int MakeHumanPing(Prng& prng) {
    const auto band = prng.Below(10);
    if (band < 7) {
        return prng.Between(20, 120);
    }
    if (band < 9) {
        return prng.Between(5, 60);
    }
    return prng.Between(121, 300);
}

} // namespace tarnwick::lab
