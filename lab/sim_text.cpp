/*
 * Draws names, host names and escapes for simulated servers, building the bytes sent and the text
 * shown side by side. SimText collects both: visible text goes into wire and plain, codes into
 * wire alone, and its methods return the object so that calls can be chained. The Make functions
 * pick a style from the Prng and append the pieces for it; the Doom 3 ones get their drawn escapes
 * from MakeDoom3Escape. Each draw advances the shared Prng, so adding, dropping or reordering one
 * changes the later results for the same seed.
 */
#include "lab/sim_text.h"

#include <array>

namespace tarnwick::lab {
namespace {

// The stated size must match the list: with fewer entries the rest would be empty views, and a
// player could end up without a handle.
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

// None of the tags contains a caret, so Add puts them on the wire unchanged.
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
    // A single caret would form a code with the character after it. " ^_^" therefore goes out as "
    // ^^_^^", while plain keeps the original.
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
    // The remainder keeps the code to one digit, so 12 gives '2'. The colour must not be negative:
    // -1 would give the character before '0'.
    wire += static_cast<char>('0' + colour % 10);
    return Add(text);
}

// Carets are not doubled here and plain stays as it is, so the argument must be something a reader
// hides completely.
SimText& SimText::Escape(std::string_view escape) {
    wire += escape;
    return *this;
}

// Joins the two halves directly. Passing other.wire through the text overload would double the
// carets of its codes and make them visible.
SimText& SimText::Add(const SimText& other) {
    wire += other.wire;
    plain += other.plain;
    return *this;
}

SimText MakePlayerName(Prng& prng) {
    std::string handle(prng.Percent(6) ? prng.Pick<std::string_view>(kLatin1Handles)
                                       : prng.Pick<std::string_view>(kHandles));
    if (prng.Percent(20)) {
        handle += std::to_string(prng.Between(1, 99));
    }
    SimText name;
    // Out of 20 values, 6 give a plain name, 6 one colour, 4 a clan tag, 3 two halves and 1 the
    // smiley.
    const auto style = prng.Below(20);
    if (style < 6) { // plain
        name.Add(handle);
    } else if (style < 12) { // one colour, reset at the end now and then
        name.Add(prng.Between(1, 7), handle);
        if (prng.Percent(30)) {
            // The empty text puts a bare "^7" at the end of wire and leaves plain unchanged.
            name.Add(7, "");
        }
    } else if (style < 16) { // clan tag in its own colour
        const int colour = prng.Between(1, 9);
        name.Add(colour, prng.Pick<std::string_view>(kClanTags));
        name.Add(7, handle);
    } else if (style < 19) { // each half in a colour
        // Rounds up, so "Raptor7" splits into "Rapt" and "or7". Cutting by bytes cannot split a
        // letter, since the Latin-1 handles use one byte for each.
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

// With the prefix "[B]" and the name "Ion" the wire text is "^1[B]^7Ion" and the plain text
// "[B]Ion". Without a prefix the name carries no colour code at all.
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
    // Region and theme are drawn before the style is looked at, because each style uses both.
    const std::string_view region = prng.Pick<std::string_view>(kRegions);
    const std::string_view theme = prng.Pick(themes);
    if (style < 2) { // no colours at all
        host.Add(region).Add(" ").Add(theme);
    } else if (style < 8) {
        const int first = prng.Between(1, 6);
        const int second = prng.Between(1, 9);
        // With the colours 2 and 5, region "EU" and theme "CTF" this sends "^2EU^7 | ^5CTF" and
        // shows "EU | CTF".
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
        // The code in front of the space also colours the decoration, which brings none of its
        // own. The second colour draw happens only when the first test fails, so the number of
        // draws varies.
        host.Add(prng.Percent(50) ? 7 : prng.Between(1, 9), " ");
        host.Add(prng.Pick<std::string_view>(kHostDecorations));
    }
    return host;
}

// Seven of ten band values give 20 to 120, two give 5 to 60 and one gives 121 to 300. The first
// two ranges overlap, so some pings of the second band also fall within 20 to 120.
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

std::string MakeDoom3Escape(Prng& prng, int kind) {
    static constexpr std::string_view kIconCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string escape = "^";
    // The remainder lets a kind of 8 or more wrap around, so 8 acts as 0. A negative kind ends up
    // in the default branch, like 7.
    switch (kind % kDoom3EscapeKinds) {
    case 0:
        escape += static_cast<char>('0' + prng.Between(0, 9));
        break;
    case 1:
        escape += '+';
        break;
    case 2:
        escape += '-';
        break;
    case 3:
        escape += ':';
        break;
    case 4:
        escape += prng.Percent(80) ? 'r' : 'R';
        break;
    case 5: // a colour as three digits, red, green, blue
        escape += prng.Percent(85) ? 'c' : 'C';
        // Each digit is a draw of its own, and the escape always has five characters, such as
        // "^c905".
        for (int i = 0; i < 3; ++i) {
            escape += static_cast<char>('0' + prng.Between(0, 9));
        }
        break;
    case 6: // an icon
        escape += prng.Percent(85) ? 'i' : 'I';
        for (int i = 0; i < 3; ++i) {
            escape += kIconCharacters[prng.Below(kIconCharacters.size())];
        }
        break;
    default:
        escape += prng.Percent(85) ? 'n' : 'N';
        escape += kIconCharacters[prng.Below(kIconCharacters.size())];
        break;
    }
    return escape;
}

std::string MakeDoom3Escape(Prng& prng) {
    // Digits and ^c colours are what servers mostly send.
    static constexpr int kWeights[kDoom3EscapeKinds] = {40, 5, 5, 4, 8, 25, 8, 5};
    // The weights add up to 100, so they read as percentages: 40 for a digit, 25 for a ^c colour.
    // Their positions are the kinds, so they must stay in the order of the cases in the other
    // overload.
    const auto kind = static_cast<int>(prng.Weighted(kWeights));
    return MakeDoom3Escape(prng, kind);
}

SimText MakeDoom3PlayerName(Prng& prng) {
    // Half of the names come from the Quake 3 style maker, which is also the only way a Latin-1
    // handle gets in here; the rest use kHandles alone.
    if (prng.Percent(50)) {
        return MakePlayerName(prng);
    }
    std::string handle(prng.Pick<std::string_view>(kHandles));
    if (prng.Percent(15)) {
        handle += std::to_string(prng.Between(1, 99));
    }
    SimText name;
    const auto style = prng.Below(4);
    if (style == 0) { // one escape in front
        // The form of an escape fixes its length, so a reader can tell where it ends even when the
        // handle continues with a letter or digit.
        name.Escape(MakeDoom3Escape(prng)).Add(handle);
    } else if (style == 1) { // each half in its own colour, reset at the end
        const std::size_t half = (handle.size() + 1) / 2;
        // Kind 5 is the three digit colour. "Ion" can become "^c120Io^c907n^r", which still shows
        // as "Ion".
        name.Escape(MakeDoom3Escape(prng, 5)).Add(std::string_view(handle).substr(0, half));
        name.Escape(MakeDoom3Escape(prng, 5)).Add(std::string_view(handle).substr(half));
        name.Escape("^r");
    } else if (style == 2) { // an icon before the name
        name.Escape(MakeDoom3Escape(prng, 6)).Add(" ");
        // Kept apart from the icon above because both statements draw, and the icon has to be
        // drawn first.
        name.Escape(MakeDoom3Escape(prng)).Add(handle);
    } else { // a caret smiley among escapes
        name.Escape(MakeDoom3Escape(prng)).Add(handle);
        name.Escape(MakeDoom3Escape(prng)).Add(" ^_^");
    }
    return name;
}

SimText MakeDoom3Clan(Prng& prng) {
    SimText clan;
    const std::string_view tag = prng.Pick<std::string_view>(kClanTags);
    if (prng.Percent(30)) {
        clan.Add(tag);
    } else {
        clan.Escape(MakeDoom3Escape(prng)).Add(tag);
        if (prng.Percent(40)) {
            // Kind 4 is the reset, sent as ^r or ^R. It shows nothing, so plain remains the bare
            // tag.
            clan.Escape(MakeDoom3Escape(prng, 4));
        }
    }
    return clan;
}

SimText MakeDoom3Hostname(Prng& prng, std::span<const std::string_view> themes) {
    SimText host;
    const auto style = prng.Below(12);
    const std::string_view region = prng.Pick<std::string_view>(kRegions);
    const std::string_view theme = prng.Pick(themes);
    if (style < 2) { // no escapes at all
        host.Add(region).Add(" ").Add(theme);
    } else if (style < 10) {
        // Three escapes of kinds drawn evenly, so that a fleet shows every kind.
        const auto first = static_cast<int>(prng.Below(kDoom3EscapeKinds));
        // Naming the kind bypasses the weights of the other overload: "^:" comes up once in eight
        // draws here instead of four times in a hundred.
        host.Escape(MakeDoom3Escape(prng, first)).Add(region);
        const auto second = static_cast<int>(prng.Below(kDoom3EscapeKinds));
        host.Escape(MakeDoom3Escape(prng, second)).Add(" | ");
        const auto third = static_cast<int>(prng.Below(kDoom3EscapeKinds));
        host.Escape(MakeDoom3Escape(prng, third)).Add(theme);
    } else if (style == 10) { // a caret in the name itself
        host.Escape(MakeDoom3Escape(prng)).Add("^_^ ").Escape("^r").Add(theme).Add(" ").Add(region);
    } else { // an icon, then a colour
        host.Escape(MakeDoom3Escape(prng, 6)).Add(" ");
        // The fixed "^7" ends the drawn colour before the region, so only the theme appears in it.
        host.Escape(MakeDoom3Escape(prng, 5)).Add(theme).Escape("^7").Add(" ").Add(region);
    }
    if (prng.Percent(40)) {
        // The escape stands before the space and the decoration follows without a code, so a
        // colour drawn here applies to the decoration.
        host.Escape(MakeDoom3Escape(prng)).Add(" ");
        host.Add(prng.Pick<std::string_view>(kHostDecorations));
    }
    return host;
}

} // namespace tarnwick::lab
