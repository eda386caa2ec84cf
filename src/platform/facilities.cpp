#include "facilities.h"

#include "app/diagnostics.h"
#include "null/null_backends.h"

#include <QString>

Facilities Facilities::absent()
{
    Facilities f;
    f.cursor_position = std::make_shared<NullCursorPosition>();
    f.input_hooks = std::make_shared<NullInputHooks>();
    f.has_image_library = true;
    f.screen_grabber = std::make_shared<NullScreenGrabber>();
    f.windows_ocr = std::make_shared<NullOcrEngine>();
    f.tesseract = std::make_shared<NullOcrEngine>();
    f.uia_client = std::make_shared<NullUiaClient>();
    f.user32 = std::make_shared<NullWindowSystem>();
    f.cursor_source = std::make_shared<NullCursorSource>();
    return f;
}

QStringList disabled_facilities_from_environment()
{
    const QString value = qEnvironmentVariable("TOREBINA_DISABLE");
    QStringList names;
    for (const QString &part : value.split(u',', Qt::SkipEmptyParts))
        names.append(part.trimmed().toLower());
    return names;
}

namespace {

void report_absent(const QString &facility, const QString &reason)
{
    print_diagnostic(QStringLiteral("機能チェック"),
                     QStringLiteral("%1は利用できません (%2)").arg(facility, reason));
}

} // namespace

Facilities probe_facilities()
{
    const QStringList disabled = disabled_facilities_from_environment();
    const auto is_disabled = [&](const char *name) {
        return disabled.contains(QLatin1String("all")) || disabled.contains(QLatin1String(name));
    };
    const QString forced = QStringLiteral("TOREBINA_DISABLE で無効化");
    const QString not_built = QStringLiteral("このビルドには未搭載");

    Facilities f = Facilities::absent();

    report_absent(QStringLiteral("カーソル位置の取得"),
                  is_disabled("cursor") ? forced : not_built);
    report_absent(QStringLiteral("グローバル入力フック"),
                  is_disabled("hooks") ? forced : not_built);

    if (is_disabled("image")) {
        f.has_image_library = false;
        report_absent(QStringLiteral("画像ライブラリ"), forced);
    }
    report_absent(QStringLiteral("画面キャプチャ"), is_disabled("grabber") ? forced : not_built);

    report_absent(QStringLiteral("Windows OCR ランタイム"),
                  QStringLiteral("Windows 専用の機能です"));
    report_absent(QStringLiteral("Tesseract OCR エンジン"),
                  is_disabled("tesseract") ? forced : not_built);
    report_absent(QStringLiteral("UI オートメーション (AT-SPI)"),
                  is_disabled("uia") ? forced : not_built);
    // The window-manager queries are not reported when absent.
    return f;
}
