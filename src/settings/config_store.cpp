#include "config_store.h"

#include "core/constants.h"
#include "core/diagnostics.h"
#include "ini_parser.h"
#include "settings/config_keys.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct KeyDefault
{
    const QString &key;
    ConfigMap::Value value;
};

const std::vector<KeyDefault> &key_defaults()
{
    using namespace config_key;
    static const std::vector<KeyDefault> defaults = {
        {WIN_GEOMETRY, QStringLiteral("760x660+100+100")},
        {SASH_POS, QStringLiteral("450")},
        {THUMB_HEIGHT, qint64(60)},
        {SHOW_FRAME, QStringLiteral("True")},
        {TARGET, QStringLiteral("rect")},
        {WIDTH, qint64(80)},
        {HEIGHT, qint64(30)},
        {LINE_WIDTH, qint64(2)},
        {LINE_COLOR, QStringLiteral("red")},
        {CAPTURE_CURSOR, QStringLiteral("True")},
        {USE_OCR, QStringLiteral("True")},
        {USE_UIA, QStringLiteral("True")},
        {OCR_ALL_TEXT, QStringLiteral("True")},
        {REMOVE_SPACES, QStringLiteral("True")},
        {AUTO_TRANSLATE, QStringLiteral("False")},
        {BG_FAST_LOAD, QStringLiteral("True")},
        {READ_ALL_IN_BORDER, QStringLiteral("False")},
        {ENABLE_HEADER_FALLBACK, QStringLiteral("False")},
    };
    return defaults;
}

QString resolved(const QString &path)
{
    return path.isEmpty() ? INI_FILE : path;
}

} // namespace

QString config_value_text(const ConfigMap::Value &value)
{
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    return std::get<QString>(value);
}

std::optional<qint64> parse_whole_number(const QString &text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

ConfigMap::ConfigMap()
{
    for (const KeyDefault &d : key_defaults())
        entries.push_back({d.key, d.value});
}

ConfigMap::ConfigMap(const ConfigMap &other)
{
    const std::lock_guard lock(other.mutex);
    entries = other.entries;
}

ConfigMap &ConfigMap::operator=(const ConfigMap &other)
{
    if (this == &other)
        return *this;
    const std::scoped_lock lock(mutex, other.mutex);
    entries = other.entries;
    return *this;
}

const QStringList &ConfigMap::keys()
{
    static const QStringList list = [] {
        QStringList l;
        for (const KeyDefault &d : key_defaults())
            l.append(d.key);
        return l;
    }();
    return list;
}

bool ConfigMap::is_number_key(const QString &key)
{
    for (const KeyDefault &d : key_defaults()) {
        if (key == d.key)
            return std::holds_alternative<qint64>(d.value);
    }
    return false;
}

ConfigMap::Entry *ConfigMap::find(const QString &key)
{
    for (Entry &e : entries) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

const ConfigMap::Entry *ConfigMap::find(const QString &key) const
{
    return const_cast<ConfigMap *>(this)->find(key);
}

ConfigMap::Value ConfigMap::value(const QString &key) const
{
    const std::lock_guard lock(mutex);
    const Entry *e = find(key);
    return e ? e->value : Value(QString());
}

QString ConfigMap::text(const QString &key) const
{
    return config_value_text(value(key));
}

qint64 ConfigMap::number(const QString &key, qint64 fallback) const
{
    const Value v = value(key);
    if (const auto *number = std::get_if<qint64>(&v))
        return *number;
    return fallback;
}

bool ConfigMap::flag(const QString &key) const
{
    const Value v = value(key);
    const auto *text = std::get_if<QString>(&v);
    return text && *text == QLatin1String("True");
}

void ConfigMap::set(const QString &key, const Value &value)
{
    const std::lock_guard lock(mutex);
    Entry *e = find(key);
    if (!e)
        return;
    if (e->value.index() == value.index()) {
        e->value = value;
    } else if (std::holds_alternative<QString>(e->value)) {
        e->value = config_value_text(value);
    } else if (const auto number = parse_whole_number(std::get<QString>(value))) {
        e->value = *number;
    }
}

bool ConfigMap::operator==(const ConfigMap &other) const
{
    if (this == &other)
        return true;
    const std::scoped_lock lock(mutex, other.mutex);
    return entries == other.entries;
}

SettingsLoad load_settings_from_ini(ConfigMap &config, bool &show_frame_var, const QString &path)
{
    const QString file_path = resolved(path);
    if (!QFileInfo::exists(file_path))
        return SettingsLoad::Missing;

    QByteArray bytes;
    QFile file(file_path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();

    const IniParseResult parsed = parse_ini(bytes);
    if (!parsed.document) {
        print_diagnostic(QStringLiteral("INI読み込みエラー"), parsed.error);
        return SettingsLoad::Failed;
    }

    if (const IniSection *settings = parsed.document->section(QStringLiteral("Settings"))) {
        for (const QString &key : ConfigMap::keys()) {
            if (key == config_key::ENABLE_HEADER_FALLBACK)
                continue;
            const std::optional<QString> text = settings->value(key);
            if (!text)
                continue;
            if (!ConfigMap::is_number_key(key)) {
                config.set(key, *text);
                continue;
            }
            const std::optional<qint64> number = parse_whole_number(*text);
            if (!number) {
                print_diagnostic(
                    QStringLiteral("INI読み込みエラー"),
                    QStringLiteral("%1 の値 '%2' は整数ではありません").arg(key, *text));
                return SettingsLoad::Failed;
            }
            config.set(key, *number);
        }
    }
    if (const IniSection *developer = parsed.document->section(QStringLiteral("developer"))) {
        if (const std::optional<QString> text =
                developer->value(config_key::ENABLE_HEADER_FALLBACK))
            config.set(config_key::ENABLE_HEADER_FALLBACK, *text);
    }
    show_frame_var = config.flag(config_key::SHOW_FRAME);
    return SettingsLoad::Loaded;
}

QByteArray settings_file_bytes(const ConfigMap &config)
{
    QString settings = QStringLiteral("[Settings]") + QLatin1String(LINE_END);
    QString developer = QStringLiteral("[developer]") + QLatin1String(LINE_END);
    for (const QString &key : ConfigMap::keys()) {
        const QString line =
            key + QStringLiteral(" = ") + config.text(key) + QLatin1String(LINE_END);
        (key == config_key::ENABLE_HEADER_FALLBACK ? developer : settings) += line;
    }
    return (settings + QLatin1String(LINE_END) + developer + QLatin1String(LINE_END)).toUtf8();
}

bool save_settings_to_ini(const ConfigMap &config, const QString &path)
{
    // A temporary file renamed over the old one: a crash or a full disk mid-write
    // leaves the former settings, never half a file.
    QSaveFile file(resolved(path));
    file.setDirectWriteFallback(true);
    const QByteArray bytes = settings_file_bytes(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        print_diagnostic(QStringLiteral("INI保存エラー"), file.errorString());
        return false;
    }
    return true;
}
