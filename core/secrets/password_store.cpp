/*
 * Compares the stored passwords with the wanted ones in two passes, so that a save touches just
 * the entries that differ.
 */
#include "core/secrets/password_store.h"

namespace tarnwick {

PasswordChanges DiffPasswords(const PasswordMap& stored, const PasswordMap& wanted) {
    PasswordChanges changes;
    for (const auto& [key, password] : wanted) {
        // An emptied password never becomes an empty entry in set; the second loop lists its key
        // as removed if one was stored.
        if (password.empty()) {
            continue;
        }
        const auto found = stored.find(key);
        if (found == stored.end() || found->second != password) {
            changes.set.emplace(key, password);
        }
    }
    for (const auto& [key, password] : stored) {
        const auto found = wanted.find(key);
        if (found == wanted.end() || found->second.empty()) {
            changes.removed.push_back(key);
        }
    }
    return changes;
}

} // namespace tarnwick
