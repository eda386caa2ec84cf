#include "report_records.h"

#include "history_input.h"
#include "records/record_format.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {

QDateTime time_stamp_of(const QString &image_name)
{
    static const QRegularExpression pattern(
        QStringLiteral("_([0-9]{4})([0-9]{2})([0-9]{2})([0-9]{2})([0-9]{2})([0-9]{2})\\.png\\z"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(image_name);
    if (!match.hasMatch())
        return QDateTime();
    // By its digits: QDateTime::fromString with a format took about 0.3 ms a call here, more
    // than half of a Markdown export of 999 records.
    const auto part = [&](int i) { return match.capturedView(i).toInt(); };
    const QDate date(part(1), part(2), part(3));
    const QTime time(part(4), part(5), part(6));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

QString report_heading(const ReportRecord &record)
{
    return QStringList{record.seq, record.operation, record.caption}.join(QStringLiteral("  "));
}

QList<ReportRecord> read_report_records(const QString &input_folder)
{
    const QStringList lines = read_history_lines(input_folder + QStringLiteral("/history.txt"));
    const RecordImageListing listing(input_folder);
    QList<ReportRecord> records;
    for (const QString &line : lines) {
        const std::optional<QString> seq = match_record_line(line);
        if (!seq)
            continue;
        const QStringList fields = line.split(u'\t');
        ReportRecord record;
        record.seq = *seq;
        // A number too large to count comes last rather than not at all.
        record.number = record_number(*seq).value_or(std::numeric_limits<qint64>::max());
        record.operation = fields.value(1);
        record.caption = fields.mid(2).join(QStringLiteral("  "));
        if (const std::optional<QString> name = listing.find(*seq)) {
            record.image_path = input_folder + u'/' + *name;
            record.time_stamp = time_stamp_of(*name);
        }
        records.append(record);
    }
    std::stable_sort(
        records.begin(), records.end(),
        [](const ReportRecord &a, const ReportRecord &b) { return a.number < b.number; });
    return records;
}
