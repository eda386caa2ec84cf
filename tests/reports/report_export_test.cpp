#include "core/diagnostics.h"
#include "fakes/fake_file_opener.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "report_fixture.h"
#include "reports/report_export.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The history is read and the report written on the export's own thread: when the menu's call
// returns, the status says that the export has started, and it says how it ended once the
// result is back on the window's thread.
TEST(ReportExport, TheStatusSaysWhenItStartsAndHowItEnded)
{
    struct Case
    {
        const char *name;
        QByteArray history; // a null array: no history file
        bool output_is_a_folder;
        bool html;
        QString last; // the status at the end, or its start for a failure's message
    };
    const Case cases[] = {
        {"HTML written", "001\tL-Click\tOK\n", false, true,
         QStringLiteral("HTML作成が完了しました: index.html")},
        {"Word written", "001\tL-Click\tOK\n", false, false,
         QStringLiteral("ワードドキュメント作成が完了しました: history_report.docx")},
        {"no history file",
         {},
         false,
         true,
         QStringLiteral("HTML作成に失敗しました: history/history.txt が見つかりません。")},
        {"page not writable", "001\tL-Click\tOK\n", true, true,
         QStringLiteral("HTML作成に失敗しました: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        QDir().mkpath("history");
        if (!c.history.isNull()) {
            ASSERT_TRUE(write_bytes("history/history.txt", c.history));
        }
        if (c.output_is_a_folder)
            QDir().mkpath("index.html");
        Facilities facilities = Facilities::absent();
        auto opener = std::make_shared<FakeFileOpener>();
        facilities.file_opener = opener;
        const RecordStore store;
        ReportExport exporter(store, facilities);
        QStringList statuses;
        QObject::connect(&exporter, &ReportExport::status_message,
                         [&](const QString &text) { statuses.append(text); });
        ScopedDiagnosticCapture capture;
        c.html ? exporter.create_html() : exporter.create_docx();
        EXPECT_EQ(statuses, QStringList{c.html ? QStringLiteral("HTML作成中...")
                                               : QStringLiteral("ワードドキュメント作成中...")});
        EXPECT_TRUE(exporter.busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter.busy(); }, 30000));
        ASSERT_EQ(statuses.size(), 2);
        EXPECT_TRUE(statuses[1].startsWith(c.last)) << statuses[1].toStdString();
        EXPECT_FALSE(capture.lines().isEmpty()) << "the printed lines are the reports' own";
    }
}

} // namespace
