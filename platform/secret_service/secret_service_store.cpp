/*
 * Loads and saves join passwords per list file through libsecret, with known_ as the copy in
 * memory. A load replaces the list's entry with what one search finds; a save changes the entry
 * first and then sends each change to the service. Any service error switches the store to
 * session-only for good, and from then on known_ alone answers. The user is told at the first
 * failed save that leaves passwords only in memory.
 */
#include "platform/secret_service/secret_service_store.h"

#include "core/messages/message_sink.h"
#include "core/text/eight_bit_text.h"
#include "platform/secret_service/libsecret_handles.h"

namespace tarnwick {

namespace {

using namespace secret_service;

constexpr const char* kApplication = "Tarnwick";

const SecretSchema* PasswordSchema() {
    static const SecretSchema schema = ServerItemSchema("org.corvane.Tarnwick.Password", "list");
    return &schema;
}

// Attribute values are D-Bus strings and must be UTF-8, while hosts are 8-bit text: every byte
// is stored as the character with its code point, which reads back byte for byte.
struct Attributes {
    // The table stores pointers into both strings, so they come before it and are destroyed after
    // it.
    std::string list;
    std::string server;
    HashTable table = NewAttributes();

    Attributes(const std::string& listFileName, const std::string* addressKey)
        : list(Utf8FromEightBit(listFileName)) {
        Insert("application", kApplication);
        Insert("list", list.c_str());
        // Without an address key the "server" attribute is left out, so a search matches every
        // item of the list.
        if (addressKey != nullptr) {
            server = Utf8FromEightBit(*addressKey);
            Insert("server", server.c_str());
        }
    }
    void Insert(const char* name, const char* value) { InsertAttribute(table.get(), name, value); }
};

} // namespace

// Wraps the libsecret handle so that the header can do with a forward declaration and needs no
// libsecret include.
struct SecretServiceStore::Service {
    secret_service::Service service;
};

SecretServiceStore::SecretServiceStore(MessageSink* messages) : messages_(messages) {}

// Defined here because unique_ptr needs the complete Service type to delete it.
SecretServiceStore::~SecretServiceStore() = default;

bool SecretServiceStore::Connect() {
    if (!tried_) {
        // Set before the attempt, so a service that did not answer is not asked again.
        tried_ = true;
        Service opened{OpenSecretService()};
        if (opened.service == nullptr) {
            KeepForSessionOnly();
        } else {
            service_ = std::make_unique<Service>(std::move(opened));
        }
    }
    return !sessionOnly_;
}

void SecretServiceStore::KeepForSessionOnly() {
    sessionOnly_ = true;
    service_.reset();
}

void SecretServiceStore::TellIfUnsaved(const std::string& listFileName) {
    // An empty map has nothing to lose, such as after the last password was removed. told_ then
    // stays false, so a later password can still bring up the message.
    if (told_ || known_[listFileName].empty()) {
        return;
    }
    told_ = true;
    if (messages_ != nullptr) {
        messages_->ShowMessage(kNoStoreMessage);
    }
}

bool SecretServiceStore::IsAvailable() {
    return Connect();
}

PasswordMap SecretServiceStore::LoadPasswords(const std::string& listFileName) {
    PasswordMap& known = known_[listFileName];
    if (!Connect() || !CanNameItem(listFileName)) {
        return known;
    }
    const Attributes attributes(listFileName, nullptr);
    GError* failure = nullptr;
    // ALL asks for every match instead of just one, UNLOCK may prompt the user to open a locked
    // collection, and LOAD_SECRETS fetches the passwords along with the items.
    GList* items = secret_service_search_sync(
        service_->service.get(), PasswordSchema(), attributes.table.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                       SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &failure);
    const Error error(failure);
    if (error) {
        g_list_free_full(items, g_object_unref);
        KeepForSessionOnly();
        return known;
    }
    PasswordMap found;
    for (GList* link = items; link != nullptr; link = link->next) {
        auto* item = static_cast<SecretItem*>(link->data);
        const HashTable itemAttributes(secret_item_get_attributes(item));
        // This points into itemAttributes, so it is valid only within this round of the loop.
        const auto* server =
            static_cast<const char*>(g_hash_table_lookup(itemAttributes.get(), "server"));
        const Value secret(secret_item_get_secret(item));
        if (server == nullptr || !secret) {
            continue; // still locked, or not one of ours
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(secret.get(), &length);
        found[EightBitFromUtf8(server)] = std::string(bytes, length);
    }
    // The caller owns both the list and a reference to each item.
    g_list_free_full(items, g_object_unref);
    // Replaced, not merged: if the service fails later, memory falls back to what this load found.
    known = found;
    return found;
}

bool SecretServiceStore::SaveChanges(const std::string& listFileName,
                                     const PasswordChanges& changes) {
    // Memory is changed before the service is asked, so a failure halfway through still leaves the
    // whole change in force for this run. The reference stays valid when TellIfUnsaved uses the
    // map.
    PasswordMap& known = known_[listFileName];
    for (const auto& [key, password] : changes.set) {
        known[key] = password;
    }
    // Removals come second, here and in the service, so a key in both lists ends up removed.
    for (const std::string& key : changes.removed) {
        known.erase(key);
    }
    if (!Connect() || !CanNameItem(listFileName)) {
        TellIfUnsaved(listFileName);
        return false;
    }

    bool allKept = true;
    for (const auto& [key, password] : changes.set) {
        if (!CanNameItem(key)) {
            // One key that cannot be stored makes the result false, but the others are still
            // saved.
            allKept = false;
            continue;
        }
        const Attributes attributes(listFileName, &key);
        const std::string label = "Tarnwick join password for " + attributes.server;
        const Value value(
            secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain"));
        GError* failure = nullptr;
        secret_password_storev_binary_sync(PasswordSchema(), attributes.table.get(),
                                           SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                           nullptr, &failure);
        if (const Error error(failure); error) {
            KeepForSessionOnly();
            TellIfUnsaved(listFileName);
            // The remaining changes are not sent; known already holds them.
            return false;
        }
    }
    for (const std::string& key : changes.removed) {
        if (!CanNameItem(key)) {
            // Such a key was never stored, so there is nothing to clear and the result is
            // unaffected.
            continue;
        }
        const Attributes attributes(listFileName, &key);
        GError* failure = nullptr;
        secret_password_clearv_sync(PasswordSchema(), attributes.table.get(), nullptr, &failure);
        // Only an error counts: the call also returns false when no item matched, which is fine
        // for a removal.
        if (const Error error(failure); error) {
            KeepForSessionOnly();
            TellIfUnsaved(listFileName);
            return false;
        }
    }
    return allKept;
}

} // namespace tarnwick
