#pragma once

#include "core/rcon/rcon_family.h"

#include <QColor>
#include <QPlainTextEdit>
#include <string_view>

namespace tarnwick::ui {

// The colour a server's escape asks for, as it shows on the console's dark background: the
// family's palette for a digit (black shows grey), the escape's own for ^c, the console's
// text colour otherwise.
QColor ConsoleColour(const TextColour& colour, RconFamily family);

// A server's text as it shows on screen: valid UTF-8 as UTF-8, anything else as Latin-1, and
// every control character but line feeds and tabs dropped.
QString ConsoleText(std::string_view bytes, bool utf8);

// The console's output pane: read-only, on a dark background like a game's console. Server
// text goes in as plain text in the colours its escapes ask for: never markup, never an
// escape sequence.
class RconOutput : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RconOutput(QWidget* parent = nullptr);

    // The command as typed, after the console's prompt ("] status").
    void AppendCommand(const QString& command);
    // A server's reply, colour codes read by the family's rule.
    void AppendReply(std::string_view text, RconFamily family);
    // A message of the console's own (no answer, wrong password).
    void AppendNote(const QString& note);

private:
    void AppendRun(const QString& text, const QColor& colour, bool italic = false);
    void EndLine();
};

} // namespace tarnwick::ui
