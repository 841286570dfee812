/*
 * Turns a server's raw reply into coloured, read-only text. A reply is split into lines and
 * coloured runs; ConsoleText decodes each run, ConsoleColour picks its colour, and AppendRun
 * inserts it at the end of the document with a character format, so the text is never parsed as
 * markup. Each of the three public append methods finishes with EndLine, which leaves the last
 * line empty for whatever comes next and scrolls down to it.
 */
#include "ui/rcon/rcon_output.h"

#include "core/rcon/rcon_reply.h"
#include "core/text/utf8_text.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <array>

namespace tarnwick::ui {

namespace {

const QColor kBackground(0x1E, 0x1E, 0x1E);
const QColor kText(0xE6, 0xE6, 0xE6);
const QColor kCommand(0x8A, 0xB4, 0xF8);
const QColor kNote(0xF0, 0xC6, 0x74);
// Black on the dark background would not show.
const QColor kBlack(0x80, 0x80, 0x80);
const QColor kGrey(0xA8, 0xA8, 0xA8);

// Lines kept; the oldest go first.
constexpr int kMaxLines = 20000;

// Digits 1 to 7 mean the same colour in both families; only 0, 8 and 9 differ. The digit must not
// be negative, as it ends up as an array index.
QColor Digit(int digit, RconFamily family) {
    static const std::array<QColor, 8> kBase = {
        kBlack,
        QColor(0xFF, 0x5C, 0x5C), // red
        QColor(0x5C, 0xE6, 0x5C), // green
        QColor(0xFF, 0xE6, 0x5C), // yellow
        QColor(0x6E, 0x9C, 0xFF), // blue
        QColor(0x5C, 0xE6, 0xE6), // cyan
        QColor(0xF0, 0x6E, 0xF0), // magenta
        kText,                    // white
    };
    if (family == RconFamily::Doom3) {
        // ^0 is the default colour, ^8 grey and ^9 black.
        if (digit == 0) {
            return kText;
        }
        if (digit >= 8) {
            return digit == 8 ? kGrey : kBlack;
        }
        return kBase[static_cast<std::size_t>(digit)];
    }
    // The Quake 3 family's ^8 is orange and ^9 grey where a game names them at all.
    if (digit >= 8) {
        return digit == 8 ? QColor(0xFF, 0xA0, 0x40) : kGrey;
    }
    return kBase[static_cast<std::size_t>(digit)];
}

bool IsShownControl(char16_t c) {
    return c == u'\n' || c == u'\t';
}

} // namespace

QColor ConsoleColour(const TextColour& colour, RconFamily family) {
    switch (colour.kind) {
    case TextColour::Kind::Default:
        return kText;
    case TextColour::Kind::Digit:
        return Digit(colour.digit, family);
    case TextColour::Kind::Rgb: {
        // Scales a component of 0 to 9 up to 0 to 255 in whole numbers: 5 becomes 5 * 255 / 9 =
        // 141.
        QColor rgb(colour.rgb[0] * 255 / 9, colour.rgb[1] * 255 / 9, colour.rgb[2] * 255 / 9);
        // Too dark to read on the background: lightened, keeping its hue.
        if (rgb.lightness() < 110) {
            // Components 0, 0, 5 give a blue of 141 with lightness 70, which is raised to 110.
            // Black has no hue or saturation and so turns into a grey of lightness 110.
            rgb = QColor::fromHsl(rgb.hslHue(), rgb.hslSaturation(), 110);
        }
        return rgb;
    }
    }
    return kText;
}

QString ConsoleText(std::string_view bytes, bool utf8) {
    const auto size = static_cast<qsizetype>(bytes.size());
    const QString text =
        utf8 ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
    QString shown;
    shown.reserve(text.size());
    // Filtering comes after decoding: the UTF-8 form of a letter may hold bytes from 0x80 to 0x9F,
    // which would look like control characters if the bytes were filtered instead.
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control || IsShownControl(c.unicode())) {
            shown.append(c);
        }
    }
    return shown;
}

RconOutput::RconOutput(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kMaxLines);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kBackground);
    colours.setColor(QPalette::Text, kText);
    setPalette(colours);
}

void RconOutput::AppendRun(const QString& text, const QColor& colour, bool italic) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontItalic(italic);
    // A cursor of its own, not the widget's, so that adding text does not drop what the person has
    // selected.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

void RconOutput::EndLine() {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A line feed goes in only after a line that has text, so calling this twice in a row, or on
    // an empty pane, adds no blank line.
    if (!cursor.block().text().isEmpty()) {
        cursor.insertText(QStringLiteral("\n"));
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void RconOutput::AppendCommand(const QString& command) {
    EndLine();
    AppendRun(QStringLiteral("] ") + command, kCommand);
    EndLine();
}

void RconOutput::AppendReply(std::string_view text, RconFamily family) {
    // Judged once for the whole reply, without its colour codes, so that all runs are decoded
    // alike: one invalid byte anywhere makes every run Latin-1.
    const bool utf8 = IsValidUtf8(PlainRconReply(text, family));
    bool first = true;
    for (const std::vector<ColouredText>& line : RconReplyLines(text, family)) {
        // The break goes before each line but the first, which keeps blank lines inside a reply;
        // EndLine closes the last one.
        if (!first) {
            AppendRun(QStringLiteral("\n"), kText);
        }
        first = false;
        for (const ColouredText& run : line) {
            AppendRun(ConsoleText(run.text, utf8), ConsoleColour(run.colour, family));
        }
    }
    EndLine();
}

void RconOutput::AppendNote(const QString& note) {
    EndLine();
    AppendRun(note, kNote, true);
    EndLine();
}

} // namespace tarnwick::ui
