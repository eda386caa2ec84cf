#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct IniSection
{
    QString name;
    // Keys are stored in lower case: key names compare without regard to case.
    QList<QPair<QString, QString>> entries;

    std::optional<QString> value(const QString &key) const;
};

struct IniDocument
{
    QList<IniSection> sections;

    // Section names compare exactly.
    const IniSection *section(const QString &name) const;
};

struct IniParseResult
{
    std::optional<IniDocument> document;
    QString error; // set when document is empty
};

// Reads INI text in UTF-8. A leading byte-order mark is not skipped, so such a file is unreadable.
IniParseResult parse_ini(const QByteArray &bytes);
