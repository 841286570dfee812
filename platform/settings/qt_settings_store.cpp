/*
 * Stores settings in QSettings, turning keys and names into escaped paths and values into Qt
 * variants. Writes and deletions only mark the store dirty and change QSettings; Sync, also run by
 * the destructor, decides whether they reached the disk. Before the first changed save, an INI
 * file with unreadable lines is copied aside, since writing it drops those lines. Later calls use
 * settings_ afresh each time, because Sync may replace the object.
 */
#include "platform/settings/qt_settings_store.h"

#include "core/messages/message_sink.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <climits>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The slashes would be taken as group separators and '%' starts an escape; the rest is everything
// outside printable ASCII.
bool NeedsEscape(unsigned char byte) {
    return byte == '%' || byte == '/' || byte == '\\' || byte < 0x20 || byte >= 0x7F;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Lower case is accepted although the encoder writes upper case.
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Encoded names are plain ASCII, so reading them as Latin-1 loses nothing.
QString ToQString(std::string_view ascii) {
    return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

std::string FromQString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Each part is escaped by itself, so a slash inside one cannot open a new group: the part "a/b"
// becomes "a%2Fb". An empty path stands for the root.
QString GroupPath(std::string_view key) {
    QString path;
    for (const std::string& part : SplitSettingsKey(key)) {
        if (!path.isEmpty()) {
            path += QLatin1Char('/');
        }
        path += ToQString(EncodeSettingsName(part));
    }
    return path;
}

QString ValuePath(std::string_view key, std::string_view name) {
    QString path = GroupPath(key);
    if (!path.isEmpty()) {
        path += QLatin1Char('/');
    }
    return path + ToQString(EncodeSettingsName(name));
}

std::vector<std::string> Decoded(const QStringList& names) {
    std::vector<std::string> decoded;
    decoded.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        decoded.push_back(DecodeSettingsName(FromQString(name)));
    }
    return decoded;
}

std::optional<int> InIntRange(qlonglong value) {
    // Out of range counts as no value; a bare cast could turn 4294967297 into 1.
    if (value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// A file that cannot be opened gives empty bytes, which Sync compares like any other content.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef _WIN32
constexpr QSettings::Format kUserFormat = QSettings::NativeFormat;
#else
constexpr QSettings::Format kUserFormat = QSettings::IniFormat;
#endif

} // namespace

// Gives a name QSettings can hold as one path part: "50%/a" becomes "50%25%2Fa". The empty name
// becomes a lone "%", which no other name can produce because a real percent sign is written
// "%25".
std::string EncodeSettingsName(std::string_view name) {
    if (name.empty()) {
        return "%";
    }
    std::string encoded;
    encoded.reserve(name.size());
    for (char c : name) {
        // Unsigned, so that bytes from 0x80 up give a digit index from 0 to 15 and not a negative
        // one.
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

// Reverses the encoding: in "%2F" the digits 2 and 15 give 47, the slash. A '%' without two hex
// digits after it is kept as it stands, so names that were not written by the encoder still come
// through.
std::string DecodeSettingsName(std::string_view encoded) {
    if (encoded == "%") {
        return {};
    }
    std::string name;
    name.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const int high = HexValue(encoded[i + 1]);
            const int low = HexValue(encoded[i + 2]);
            if (high >= 0 && low >= 0) {
                name += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        name += encoded[i];
    }
    return name;
}

QtSettingsStore::QtSettingsStore(MessageSink* messages)
    : settings_(std::make_unique<QSettings>(kUserFormat, QSettings::UserScope,
                                            QStringLiteral("Corvane"), QStringLiteral("Tarnwick"))),
      messages_(messages) {}

QtSettingsStore::QtSettingsStore(const std::string& iniFile, MessageSink* messages)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(iniFile), QSettings::IniFormat)),
      messages_(messages) {}

QtSettingsStore::~QtSettingsStore() {
    // The last chance to save. A failure here may still show a message, so the sink must outlive
    // the store.
    Sync();
}

std::optional<int> QtSettingsStore::GetInt(std::string_view key, std::string_view name) const {
    const QVariant value = settings_->value(ValuePath(key, name));
    // A value set in this run still has its integer type, while one read back from an INI file
    // arrives as text and is parsed.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return InIntRange(value.toLongLong());
    case QMetaType::QString:
        return ParseSettingsInt(FromQString(value.toString()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return ParseSettingsInt(std::string_view(bytes.constData(), bytes.size()));
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> QtSettingsStore::GetString(std::string_view key,
                                                      std::string_view name) const {
    const QVariant value = settings_->value(ValuePath(key, name));
    switch (value.typeId()) {
    case QMetaType::QString:
        return FromQString(value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Integers are given as decimal text, so the value reads the same before and after a
        // reload from an INI file.
        return std::to_string(value.toLongLong());
    default:
        return std::nullopt;
    }
}

void QtSettingsStore::WriteInt(std::string_view key, std::string_view name, int value) {
    dirty_ = true;
    settings_->setValue(ValuePath(key, name), value);
}

void QtSettingsStore::WriteString(std::string_view key, std::string_view name,
                                  std::string_view value) {
    dirty_ = true;
    const QByteArray bytes(value.data(), static_cast<qsizetype>(value.size()));
    const QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 does not survive the round trip: a lone byte 0xE9 comes back as the three
    // bytes of the replacement character. Such text is stored as raw bytes, which both getters
    // accept.
    if (text.toUtf8() == bytes) {
        settings_->setValue(ValuePath(key, name), text);
    } else {
        settings_->setValue(ValuePath(key, name), bytes);
    }
}

std::vector<std::string> QtSettingsStore::ValueNames(std::string_view key) const {
    // The group prefixes every later path until endGroup, so the two calls must stay paired.
    settings_->beginGroup(GroupPath(key));
    const QStringList names = settings_->childKeys();
    settings_->endGroup();
    return Decoded(names);
}

std::vector<std::string> QtSettingsStore::SubKeys(std::string_view key) const {
    settings_->beginGroup(GroupPath(key));
    const QStringList names = settings_->childGroups();
    settings_->endGroup();
    return Decoded(names);
}

void QtSettingsStore::DeleteKey(std::string_view key) {
    dirty_ = true;
    const QString group = GroupPath(key);
    // The root has no group to remove, so everything is cleared.
    if (group.isEmpty()) {
        settings_->clear();
    } else {
        settings_->remove(group);
    }
}

void QtSettingsStore::RemoveValue(std::string_view key, std::string_view name) {
    dirty_ = true;
    const QString path = ValuePath(key, name);
    // QSettings removes a group of the same name with the value; it is put back.
    std::vector<std::pair<QString, QVariant>> below;
    settings_->beginGroup(path);
    // allKeys lists all depths relative to the group, so "x/y" below the path is put back at
    // path/x/y. The values must be read before the removal.
    for (const QString& inner : settings_->allKeys()) {
        below.emplace_back(inner, settings_->value(inner));
    }
    settings_->endGroup();
    settings_->remove(path);
    for (const auto& [inner, value] : below) {
        settings_->setValue(path + QLatin1Char('/') + inner, value);
    }
}

// Returns true when nothing is left unsaved. QSettings alone cannot tell this for a malformed
// file, so there the file's bytes before and after the write decide.
bool QtSettingsStore::Sync() {
    const bool hadChanges = dirty_;
    if (hadChanges) {
        // This must come before sync, which rewrites the file without the lines it could not read.
        KeepCopyIfMalformed();
    }
    const QString file = settings_->fileName();
    const bool malformed = settings_->status() == QSettings::FormatError;
    const QByteArray before = malformed && hadChanges ? FileBytes(file) : QByteArray();
    settings_->sync();
    QSettings::Status status = settings_->status();
    if (status == QSettings::FormatError) {
        // QSettings keeps reporting the read error, which hides a failed write. A written
        // file has lost the lines QSettings could not read, so it differs from before.
        if (!hadChanges) {
            // Nothing was to be written, so the old read error is no failed save.
            status = QSettings::NoError;
        } else if (FileBytes(file) != before) {
            // A new reader shares what was just written and reports only its own errors.
            settings_ = std::make_unique<QSettings>(file, settings_->format());
            status = QSettings::NoError;
        } else {
            // Unchanged bytes mean that the write did not happen.
            status = QSettings::AccessError;
        }
    }
    if (status == QSettings::NoError) {
        // Cleared only on success, so the next Sync after a failure still counts the changes as
        // unsaved.
        dirty_ = false;
        return true;
    }
    // The user is told once per store; later failures only show in the result.
    if (!reportedSaveFailure_) {
        reportedSaveFailure_ = true;
        Tell("Tarnwick cannot save its settings in " + Location() +
             ".\nChanges made now will be lost when Tarnwick closes; the settings saved before "
             "are kept as they were.");
    }
    return false;
}

void QtSettingsStore::KeepCopyIfMalformed() {
    // Only an INI file can be copied this way, and one check per store is enough.
    if (checkedFile_ || settings_->format() != QSettings::IniFormat) {
        return;
    }
    checkedFile_ = true;
    settings_->allKeys(); // reads every line, so a line it cannot read shows in the status
    if (settings_->status() != QSettings::FormatError) {
        return;
    }
    const QString file = settings_->fileName();
    // Tries ".unreadable", then ".unreadable.1" up to ".unreadable.99", and never overwrites an
    // earlier copy. When all 100 names are taken, no copy is made.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString copy = file + QStringLiteral(".unreadable");
        if (attempt > 0) {
            copy += QLatin1Char('.') + QString::number(attempt);
        }
        if (QFile::exists(copy)) {
            continue;
        }
        if (QFile::copy(file, copy)) {
            Tell("The settings file " + Location() +
                 " could not be read completely; Tarnwick keeps what it understood. The file as "
                 "it was is kept as " +
                 FromQString(copy) + ".");
        }
        return;
    }
}

void QtSettingsStore::Tell(const std::string& text) {
    if (messages_ != nullptr) {
        messages_->ShowMessage(text);
    }
}

std::string QtSettingsStore::Location() const {
    return FromQString(settings_->fileName());
}

} // namespace tarnwick
