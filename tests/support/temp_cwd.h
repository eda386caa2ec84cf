#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary folder the working directory for the life of the object:
// the program addresses its files relative to it.
class TempWorkingDirectory
{
public:
    TempWorkingDirectory() : previous(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    ~TempWorkingDirectory() { QDir::setCurrent(previous); }
    TempWorkingDirectory(const TempWorkingDirectory &) = delete;
    TempWorkingDirectory &operator=(const TempWorkingDirectory &) = delete;

    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir;
    QString previous;
};
