#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// Join passwords of one list file by address key ("host:port").
using PasswordMap = std::unordered_map<std::string, std::string>;

// What a save changes in a list file's stored passwords.
struct PasswordChanges {
    // New and changed entries.
    PasswordMap set;
    // Entries whose server left the list or whose password was emptied.
    std::vector<std::string> removed;
    bool empty() const { return set.empty() && removed.empty(); }
};

// The user's store of join passwords, kept apart from the list files so that a password is never
// written in the clear. The platform supplies the real one.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // Whether passwords saved now will still be there after the program ends.
    virtual bool IsAvailable() = 0;
    // Every stored password of one list file, found with one search of the store.
    virtual PasswordMap LoadPasswords(const std::string& listFileName) = 0;
    // Stores the changes of one list file, touching no other entry. True when they are kept
    // beyond this run.
    virtual bool SaveChanges(const std::string& listFileName, const PasswordChanges& changes) = 0;
};

// The changes that turn the stored passwords into the wanted ones. Empty passwords in wanted
// count as none.
PasswordChanges DiffPasswords(const PasswordMap& stored, const PasswordMap& wanted);

} // namespace tarnwick
