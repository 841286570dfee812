#pragma once

#include "core/secrets/password_store.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace tarnwick {

class MessageSink;

// Join passwords in the user's Secret Service (GNOME Keyring, KWallet, ...) through libsecret,
// one item per server: schema "org.corvane.Tarnwick.Password" with the attributes
// "application" = "Tarnwick", "list" = the list file's name and "server" = the address key.
// A list file's passwords are loaded with one search. Where no Secret Service answers,
// passwords are kept in memory for the rest of the run, never written anywhere, and the user
// is told once. Use from one thread; the application makes one store for the whole run.
class SecretServiceStore : public PasswordStore {
public:
    static constexpr const char* kNoStoreMessage =
        "Join passwords cannot be saved: no secret store (such as GNOME Keyring or KWallet) is "
        "available. Passwords you enter will be kept until Tarnwick closes.";

    // messages hears kNoStoreMessage the first time a password cannot be saved; it may be null
    // and must outlive the store.
    explicit SecretServiceStore(MessageSink* messages);
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    bool IsAvailable() override;
    PasswordMap LoadPasswords(const std::string& listFileName) override;
    bool SaveChanges(const std::string& listFileName, const PasswordChanges& changes) override;

private:
    struct Service;

    // Opens the service on first use; false when it does not answer or failed before.
    bool Connect();
    // From now on passwords live in this run only.
    void KeepForSessionOnly();
    // Tells the user, once, when passwords of the list would be lost at exit.
    void TellIfUnsaved(const std::string& listFileName);

    MessageSink* messages_;
    std::unique_ptr<Service> service_;
    bool tried_ = false;
    bool sessionOnly_ = false;
    bool told_ = false;
    // Per list file, the passwords as last loaded or saved: the only copy when session-only.
    std::unordered_map<std::string, PasswordMap> known_;
};

} // namespace tarnwick
