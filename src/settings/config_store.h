#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <variant>
#include <vector>

// The configuration map: 18 fixed keys in a fixed order, each with a fixed type.
// It is written on the GUI thread and read by hook and capture threads, so every access
// of a single value takes a lock.
class ConfigMap
{
public:
    using Value = std::variant<qint64, QString>;

    ConfigMap(); // the defaults

    ConfigMap(const ConfigMap &other);
    ConfigMap &operator=(const ConfigMap &other);

    static const QStringList &keys();
    static bool is_number_key(const QString &key);

    Value value(const QString &key) const;
    // The value as the settings file writes it (numbers in decimal).
    QString text(const QString &key) const;
    // The value of a whole-number key; fallback for a key that holds text.
    qint64 number(const QString &key, qint64 fallback = 0) const;
    // A flag is on only when its value is exactly "True".
    bool flag(const QString &key) const;

    // Keys outside the map are ignored; a value of the wrong type is converted when it can be.
    void set(const QString &key, const Value &value);

    bool operator==(const ConfigMap &other) const;

private:
    struct Entry
    {
        QString key;
        Value value;
        bool operator==(const Entry &) const = default;
    };
    Entry *find(const QString &key);
    const Entry *find(const QString &key) const;

    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

QString config_value_text(const ConfigMap::Value &value);

// Parses decimal digits with an optional sign; no range check beyond what 64 bits hold.
std::optional<qint64> parse_whole_number(const QString &text);

enum class SettingsLoad
{
    Missing, // no settings file: nothing changed
    Loaded,
    Failed, // "INI読み込みエラー: …" printed; the load ended where the error arose
};

// Fills the map from the settings file; sets show_frame_var after a successful load.
// Failures print "INI読み込みエラー: …" and end the load where they arise.
SettingsLoad load_settings_from_ini(ConfigMap &config, bool &show_frame_var,
                                    const QString &path = QString());

// The exact bytes that a save writes for this map.
QByteArray settings_file_bytes(const ConfigMap &config);

// Writes the whole map; a failure prints "INI保存エラー: …" and keeps the former file.
bool save_settings_to_ini(const ConfigMap &config, const QString &path = QString());
