#pragma once

// Owners for the libsecret and GLib objects the Secret Service stores hold.

#include <libsecret/secret.h>
#include <memory>
#include <string>

namespace tarnwick::secret_service {

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTable = std::unique_ptr<GHashTable, HashTableUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Service = std::unique_ptr<SecretService, ObjectUnref>;

// The Secret Service with a transfer session open (a call the service must answer), or null
// when none answers.
inline Service OpenSecretService() {
    GError* failure = nullptr;
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure));
    const Error error(failure);
    return error ? nullptr : std::move(service);
}

// A schema of three string attributes: "application", the one that names the kind of item's
// group, and "server".
inline SecretSchema ServerItemSchema(const char* name, const char* group) {
    SecretSchema schema{};
    schema.name = name;
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {group, SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// D-Bus strings cannot hold a NUL byte, so such a text cannot name an item.
inline bool CanNameItem(const std::string& text) {
    return text.find('\0') == std::string::npos;
}

// A string attribute table; the texts must outlive it.
inline HashTable NewAttributes() {
    return HashTable(g_hash_table_new(g_str_hash, g_str_equal));
}
inline void InsertAttribute(GHashTable* table, const char* name, const char* value) {
    g_hash_table_insert(table, const_cast<char*>(name), const_cast<char*>(value));
}

} // namespace tarnwick::secret_service
