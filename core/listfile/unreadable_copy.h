#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// A list file that did not parse is kept beside it before the next save replaces it, under
// "<file>.unreadable" or, when that name holds other bytes, "<file>.unreadable.1" and so on up
// to ".unreadable.99"; when all of those hold other files, the oldest of them is replaced. A
// copy that already holds the same bytes is used again, so loading one broken file many times
// keeps one copy. Returns the copy's path; nothing when bytes is empty (nothing to lose) or no
// copy could be written, and then the system's reason in reason when given.
std::optional<std::filesystem::path> KeepUnreadableCopy(const std::filesystem::path& file,
                                                        std::string_view bytes,
                                                        std::string* reason = nullptr);

// A regular file that could not even be read cannot be copied: it is moved to such a name
// instead, so the next save cannot replace it. Returns the new path, or nothing (with the reason
// when given).
std::optional<std::filesystem::path> MoveUnreadableAside(const std::filesystem::path& file,
                                                         std::string* reason = nullptr);

// The sentence that ends a message about a file kept aside.
std::string KeptAsideNote(const std::filesystem::path& copy);
// The sentences that end it when no copy could be kept, and the file is therefore not replaced.
std::string GuardedNote(const std::string& reason);

} // namespace tarnwick
