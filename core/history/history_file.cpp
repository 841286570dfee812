/*
 * Stores the recently played servers as JSON and protects a damaged file from being overwritten
 * unkept. RecordPlay makes the full round: LoadHistory reads the file and hands its bytes to
 * ParseHistory, the new play is added, and SaveHistory writes the text from HistoryText. When a
 * bad file could not be kept aside, LoadHistory sets guardReason. SaveHistory does not know of it,
 * so a caller must check guardReason before saving.
 */
#include "core/history/history_file.h"

#include "core/listfile/read_file.h"
#include "core/listfile/replace_file.h"
#include "core/listfile/unreadable_copy.h"
#include "core/messages/message_sink.h"
#include "core/text/eight_bit_text.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace tarnwick {

namespace {

using Json = nlohmann::json;

// A missing field and one that is not a string both give nothing, which RecordOf treats as a
// spoiled record.
std::optional<std::string> TextField(const Json& entry, const char* key) {
    const auto field = entry.find(key);
    if (field == entry.end() || !field->is_string()) {
        return std::nullopt;
    }
    return EightBitFromUtf8(field->get_ref<const std::string&>());
}

// Accepts whole numbers from low to high, both included. A number written with a fraction, such as
// 27960.0, is a float to the JSON library and is refused. The unsigned branch converts high to
// unsigned, so high must not be negative.
std::optional<std::int64_t> NumberField(const Json& entry, const char* key, std::int64_t low,
                                        std::int64_t high) {
    const auto field = entry.find(key);
    if (field == entry.end() || !field->is_number_integer()) {
        return std::nullopt;
    }
    // Negative values arrive signed, others may arrive unsigned.
    if (field->is_number_unsigned()) {
        const auto value = field->get<std::uint64_t>();
        // The upper bound is tested before the cast, since a value above the signed range would
        // turn negative. For a port, 70000 stops here, while 0 passes and is then refused by the
        // test against low.
        if (value > static_cast<std::uint64_t>(high)) {
            return std::nullopt;
        }
        const auto number = static_cast<std::int64_t>(value);
        return number >= low ? std::optional(number) : std::nullopt;
    }
    const auto value = field->get<std::int64_t>();
    return value >= low && value <= high ? std::optional(value) : std::nullopt;
}

// Fields are all fetched first and judged together, so one bad field rejects the record. The host
// must not be empty, but the name and the map may be.
std::optional<PlayRecord> RecordOf(const Json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const std::optional<std::string> game = TextField(entry, "game");
    const std::optional<GameId> id = game ? GameIdFromShortName(*game) : std::nullopt;
    std::optional<std::string> host = TextField(entry, "host");
    std::optional<std::string> name = TextField(entry, "name");
    std::optional<std::string> map = TextField(entry, "map");
    const std::optional<std::int64_t> port = NumberField(entry, "port", 1, 65535);
    // The full 64-bit range is allowed, so the check only demands a whole number that fits the
    // field.
    const std::optional<std::int64_t> time =
        NumberField(entry, "time", std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max());
    if (!id || !host || host->empty() || !name || !map || !port || !time) {
        return std::nullopt;
    }
    PlayRecord record;
    record.game = *id;
    record.host = std::move(*host);
    // The range 1 to 65535 was checked above, so the narrowing loses nothing.
    record.port = static_cast<int>(*port);
    record.name = std::move(*name);
    record.map = std::move(*map);
    record.time = *time;
    return record;
}

bool Fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

// "The record of recently played servers FILE could not be read: REASON." and where the file
// went.
void ReportUnreadable(const std::filesystem::path& path, const std::string& reason,
                      const std::optional<std::filesystem::path>& kept,
                      const std::optional<std::string>& guardReason, MessageSink* messages) {
    if (messages == nullptr) {
        return;
    }
    std::string text = "The record of recently played servers " + path.string() +
                       " could not be read: " + reason + ".";
    // With neither a copy nor a guard reason, which happens for an empty file, the message ends
    // after the reason.
    if (kept) {
        text += KeptAsideNote(*kept);
    } else if (guardReason) {
        text += "\n\nNo copy of the file could be kept (" + *guardReason +
                "), so Tarnwick does not replace it: servers you play are not recorded until "
                "the file is moved elsewhere.";
    }
    messages->ShowMessage(text);
}

} // namespace

// Records are written in the order the history holds them, and ParseHistory appends them in that
// same order. The texts must be converted first, because the JSON library throws on strings that
// are not valid UTF-8 when it dumps them.
std::string HistoryText(const PlayHistory& history) {
    Json played = Json::array();
    for (const PlayRecord& record : history.Records()) {
        played.push_back({
            {"game", std::string(GameInfoOf(record.game).shortName)},
            {"host", Utf8FromEightBit(record.host)},
            {"port", record.port},
            {"name", Utf8FromEightBit(record.name)},
            {"map", Utf8FromEightBit(record.map)},
            {"time", record.time},
        });
    }
    return Json{{"played", std::move(played)}}.dump(1, '\t') + "\n";
}

std::optional<PlayHistory> ParseHistory(std::string_view bytes, std::string* error) {
    // With exceptions off, a syntax error comes back as a discarded value, tested next.
    const Json document = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        Fail(error, "it is not a JSON text");
        return std::nullopt;
    }
    // A document that is not an object gets its own end iterator, so a top-level list or number is
    // reported as having no "played" list.
    const auto played = document.is_object() ? document.find("played") : document.end();
    if (played == document.end() || !played->is_array()) {
        Fail(error, "it holds no \"played\" list");
        return std::nullopt;
    }
    PlayHistory history;
    std::size_t index = 0;
    for (const Json& entry : *played) {
        std::optional<PlayRecord> record = RecordOf(entry);
        if (!record) {
            // Entries are counted from 1 for the reader: a bad third entry has index 2 and is
            // reported as entry 3.
            Fail(error, "entry " + std::to_string(index + 1) + " of \"played\" is not a server");
            return std::nullopt;
        }
        history.Append(std::move(*record));
        ++index;
    }
    return history;
}

// Has four outcomes: no file, a good file, a file that cannot be read and a file that does not
// parse. The last two set unreadable and return an empty history. With a null sink the same work
// is done without a message.
HistoryLoad LoadHistory(const std::filesystem::path& folder, MessageSink* messages) {
    const std::filesystem::path path = folder / kHistoryFileName;
    // Done before the existence test, so leftovers are cleared even when the history file itself
    // is missing.
    RemoveAbandonedTemporaries(path);
    HistoryLoad load;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return load;
    }
    std::string bytes;
    std::string reason;
    // Without the bytes there is nothing to write a copy from, so the file itself is moved aside.
    // No empty history is saved in this case.
    if (!ReadWholeFile(path, bytes, reason)) {
        load.unreadable = true;
        std::string notKept;
        const std::optional<std::filesystem::path> aside = MoveUnreadableAside(path, &notKept);
        if (!aside) {
            load.guardReason = notKept;
        }
        ReportUnreadable(path, reason, aside, load.guardReason, messages);
        return load;
    }
    std::optional<PlayHistory> history = ParseHistory(bytes, &reason);
    if (history) {
        load.history = std::move(*history);
        return load;
    }
    load.unreadable = true;
    std::string notKept;
    // The copy is made from the bytes already in memory, so it holds exactly what failed to parse.
    const std::optional<std::filesystem::path> copy = KeepUnreadableCopy(path, bytes, &notKept);
    // An empty file has nothing to lose.
    if (!copy && !bytes.empty()) {
        load.guardReason = notKept;
    }
    ReportUnreadable(path, reason, copy, load.guardReason, messages);
    // Also reached by an empty file without a copy, since guardReason was left unset for it.
    if (!load.guardReason) {
        // The bytes are safe in the copy: an empty history takes the file's place so that the
        // next reader is not told again.
        SaveHistory(folder, load.history);
    }
    return load;
}

bool SaveHistory(const std::filesystem::path& folder, const PlayHistory& history,
                 std::string* reason) {
    return ReplaceFile(folder / kHistoryFileName, HistoryText(history), reason);
}

// The play is added even when it cannot be saved, so the returned history includes it whatever
// happens to the file.
PlayHistory RecordPlay(const std::filesystem::path& folder, PlayRecord record,
                       MessageSink& messages) {
    HistoryLoad load = LoadHistory(folder, &messages);
    load.history.Add(std::move(record));
    // The file on disk is the sole copy of its contents here, so saving would destroy it.
    // LoadHistory has already told the user.
    if (load.guardReason) {
        return load.history;
    }
    std::string reason;
    if (!SaveHistory(folder, load.history, &reason)) {
        messages.ShowMessage("Tarnwick could not record the server as recently played in " +
                             (folder / kHistoryFileName).string() + ": " + reason + ".");
    }
    return load.history;
}

} // namespace tarnwick
