#pragma once

#include <QJsonObject>
#include <QString>

// The real programs that read a .docx, run as a user's machine would.

// What python-docx reads (read_docx.py's JSON); an "error" member holds what went wrong.
QJsonObject read_with_python_docx(const QString &docx_path);

// LibreOffice's PDF of the document in out_dir, or an empty text with the reason in error.
QString convert_to_pdf(const QString &docx_path, const QString &out_dir, QString *error);
