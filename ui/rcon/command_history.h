#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tarnwick::ui {

// The commands sent from one console, for Up and Down as a shell has them: Up walks back from
// the newest, Down forward again and past the newest to what was being typed. Kept in memory
// only: a command may carry a password ("rcon_password ...", "g_password ...").
class CommandHistory {
public:
    static constexpr qsizetype kLimit = 200;

    // A command just sent; the walk starts again from the newest.
    void Add(const QString& command);
    // The entry before the current one (the draft is kept on the first step), or nothing at the
    // oldest.
    std::optional<QString> Older(const QString& draft);
    // The entry after the current one, or the draft past the newest; nothing when not walking.
    std::optional<QString> Newer();

    const QStringList& Entries() const { return entries_; }

private:
    QStringList entries_;
    qsizetype position_ = -1; // in entries_ while walking, else -1
    QString draft_;
};

} // namespace tarnwick::ui
