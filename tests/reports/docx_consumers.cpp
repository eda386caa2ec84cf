#include "docx_consumers.h"

#include "support/build_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

QJsonObject read_with_python_docx(const QString &docx_path)
{
    // Debian's python3: the first python3 on the PATH may not see Debian's modules.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {build_paths::report_test_data() + QStringLiteral("/read_docx.py"), docx_path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        return {{QStringLiteral("error"),
                 QString::fromUtf8(python.readAllStandardError()) + python.errorString()}};
    }
    QJsonParseError parse_error;
    const QJsonDocument json =
        QJsonDocument::fromJson(python.readAllStandardOutput(), &parse_error);
    if (!json.isObject())
        return {{QStringLiteral("error"), parse_error.errorString()}};
    return json.object();
}

QString convert_to_pdf(const QString &docx_path, const QString &out_dir, QString *error)
{
    // A private profile: a shared one is locked by any other instance and costs a first start.
    const QString profile = QDir(out_dir).filePath(QStringLiteral("profile"));
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + profile,
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("pdf"), QStringLiteral("--outdir"), out_dir, docx_path});
    const bool finished = soffice.waitForFinished(180000);
    const QString output = QString::fromUtf8(soffice.readAll());
    const QString pdf =
        QDir(out_dir).filePath(QFileInfo(docx_path).completeBaseName() + QStringLiteral(".pdf"));
    if (!finished || soffice.exitCode() != 0 || !QFileInfo(pdf).size()) {
        *error = QStringLiteral("soffice: exit %1, %2 %3")
                     .arg(soffice.exitCode())
                     .arg(soffice.errorString(), output);
        return QString();
    }
    return pdf;
}
