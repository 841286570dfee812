/*
 * Keeps and looks up rcon passwords through libsecret, with an in-memory store in front of it.
 * Keep writes to memory first and then to the service, and Find asks in the same order. Both go
 * through Connect, and the first service error sets sessionOnly_, after which the service is not
 * asked again in this run.
 */
#include "platform/secret_service/secret_service_rcon_store.h"

#include "core/text/eight_bit_text.h"
#include "platform/secret_service/libsecret_handles.h"

namespace tarnwick {

namespace {

using namespace secret_service;

const SecretSchema* RconSchema() {
    // Static, because callers get a pointer to it; it is built on the first call.
    static const SecretSchema schema =
        ServerItemSchema("org.corvane.Tarnwick.RconPassword", "game");
    return &schema;
}

// Attribute values are D-Bus strings and must be UTF-8, while hosts are 8-bit text: every byte
// is stored as the character with its code point, which reads back byte for byte.
struct RconAttributes {
    // The table holds only pointers into these strings, so they are declared before it and
    // destroyed after it.
    std::string game;
    std::string server;
    HashTable table = NewAttributes();

    RconAttributes(GameId id, const std::string& addressKey)
        : game(GameInfoOf(id).shortName), server(Utf8FromEightBit(addressKey)) {
        InsertAttribute(table.get(), "application", "Tarnwick");
        InsertAttribute(table.get(), "game", game.c_str());
        InsertAttribute(table.get(), "server", server.c_str());
    }
};

} // namespace

bool SecretServiceRconStore::Connect() {
    if (!tried_) {
        tried_ = true;
        // The opened service is dropped at once: it only shows that one answers, as the
        // secret_password calls below find the service themselves.
        sessionOnly_ = OpenSecretService() == nullptr;
    }
    return !sessionOnly_;
}

bool SecretServiceRconStore::IsAvailable() {
    return Connect();
}

std::optional<std::string> SecretServiceRconStore::Find(GameId game,
                                                        const std::string& addressKey) {
    if (std::optional<std::string> known = session_.Find(game, addressKey)) {
        return known;
    }
    if (!Connect() || !CanNameItem(addressKey)) {
        return std::nullopt;
    }
    const RconAttributes attributes(game, addressKey);
    GError* failure = nullptr;
    const Value secret(secret_password_lookupv_binary_sync(RconSchema(), attributes.table.get(),
                                                           nullptr, &failure));
    // An error gives up on the service, while a null secret without an error just means that no
    // such item exists.
    if (const Error error(failure); error) {
        sessionOnly_ = true;
        return std::nullopt;
    }
    if (!secret) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret.get(), &length);
    // The explicit length keeps NUL bytes inside a password.
    return std::string(bytes, length);
}

bool SecretServiceRconStore::Keep(GameId game, const std::string& addressKey,
                                  const std::string& password) {
    // Also in memory, so that it serves the rest of the run whatever the service does.
    session_.Keep(game, addressKey, password);
    if (!Connect() || !CanNameItem(addressKey)) {
        // False means not saved beyond this run; the password is still found through session_.
        return false;
    }
    const RconAttributes attributes(game, addressKey);
    const std::string label =
        "Tarnwick rcon password for " + attributes.game + " " + attributes.server;
    const Value value(
        secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain"));
    GError* failure = nullptr;
    secret_password_storev_binary_sync(RconSchema(), attributes.table.get(),
                                       SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                       nullptr, &failure);
    if (const Error error(failure); error) {
        sessionOnly_ = true;
        return false;
    }
    return true;
}

} // namespace tarnwick
