#include "settings_dialog.h"

#include "settings/config_keys.h"
#include "settings/config_store.h"
#include "settings/configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString SAVE_BUTTON_STYLE = QStringLiteral(
    "background-color: #2980b9; color: white; font-weight: bold; border-radius: 3px;");
const QStringList TARGETS = {QStringLiteral("rect"), QStringLiteral("window"),
                             QStringLiteral("desktop")};

QString flag_text(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

const QString OUT_OF_RANGE_STYLE = QStringLiteral("QLineEdit { border: 1px solid #c0392b; }");

// The field's range in its tooltip; a value outside it is marked, and the tooltip says what a
// save keeps instead.
void show_range(QLineEdit *field, qint64 minimum, qint64 maximum, const QString &kept)
{
    const std::optional<qint64> value = parse_field_number(field->text());
    const bool in_range = value && *value >= minimum && *value <= maximum;
    const QString range = QStringLiteral("%1～%2").arg(minimum).arg(maximum);
    field->setStyleSheet(in_range ? QString() : OUT_OF_RANGE_STYLE);
    field->setToolTip(
        in_range
            ? QStringLiteral("%1 の整数").arg(range)
            : QStringLiteral("%1 の整数を入力してください（保存されるのは %2）").arg(range, kept));
}

QVBoxLayout *group_layout(QGroupBox *group, int spacing)
{
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

std::optional<qint64> parse_field_number(const QString &text)
{
    QString normal;
    for (const QChar c : text.trimmed()) {
        // Full-width digits and signs, as a Japanese input method types them.
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            normal.append(QChar(u'0' + (c.unicode() - 0xFF10)));
        else if (c == QChar(0xFF0B))
            normal.append(u'+');
        else if (c == QChar(0xFF0D) || c == QChar(0x2212))
            normal.append(u'-');
        else
            normal.append(c);
    }
    return parse_whole_number(normal);
}

SettingsDialog::SettingsDialog(Configuration &configuration, QWidget *parent,
                               const QString &settings_path)
    : QDialog(parent), configuration(configuration), settings_path(settings_path)
{
    setWindowTitle(QStringLiteral("詳細設定"));
    setModal(true);
    init_ui();
    set_initial_values();
    // After the initial values: building the dialog triggers none of the couplings.
    connect_fields();
    // The design's 480 x 410, unless this platform's fonts need more to show every control.
    const QSize needed = sizeHint().expandedTo(minimumSizeHint());
    setFixedSize(std::max(480, needed.width()), std::max(410, needed.height()));
}

void SettingsDialog::init_ui()
{
    auto *main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(8, 8, 8, 8);
    main_layout->setSpacing(5);

    auto *capture_group = new QGroupBox(QStringLiteral("キャプチャ＆動作設定"));
    QVBoxLayout *capture = group_layout(capture_group, 3);
    chk_show_frame =
        new QCheckBox(QStringLiteral("キャプチャ範囲の枠線（赤枠）をデスクトップに描画する"));
    capture->addWidget(chk_show_frame);
    chk_capture_cursor = new QCheckBox(QStringLiteral("キャプチャ画像にマウスカーソルを含める"));
    capture->addWidget(chk_capture_cursor);
    auto *target_row = new QHBoxLayout;
    target_row->addWidget(new QLabel(QStringLiteral("キャプチャ基準:")));
    cmb_target = new QComboBox;
    cmb_target->addItems({QStringLiteral("赤線枠内のみ (rect)"),
                          QStringLiteral("アクティブ窓 (window)"),
                          QStringLiteral("全画面 (desktop)")});
    target_row->addWidget(cmb_target);
    capture->addLayout(target_row);
    main_layout->addWidget(capture_group);

    auto *reading_group = new QGroupBox(QStringLiteral("読み取り方法 ＆ OCR詳細設定"));
    QVBoxLayout *reading = group_layout(reading_group, 4);
    auto *first_row = new QHBoxLayout;
    chk_use_ocr = new QCheckBox(QStringLiteral("OCR（文字認識）を使用"));
    first_row->addWidget(chk_use_ocr);
    chk_use_uia = new QCheckBox(QStringLiteral("UIA（UIオブジェクト解析）を使用"));
    first_row->addWidget(chk_use_uia);
    reading->addLayout(first_row);
    auto *second_row = new QHBoxLayout;
    chk_read_all = new QCheckBox(QStringLiteral("枠線内の全文字列を読取る"));
    second_row->addWidget(chk_read_all);
    chk_remove_spaces = new QCheckBox(QStringLiteral("不要なスペースを除去する"));
    second_row->addWidget(chk_remove_spaces);
    reading->addLayout(second_row);
    main_layout->addWidget(reading_group);

    auto *size_group = new QGroupBox(QStringLiteral("監視領域サイズ ＆ 枠線スタイル"));
    QVBoxLayout *sizes = group_layout(size_group, 4);
    auto *columns = new QHBoxLayout;
    const auto size_column = [&](const QString &label, QLineEdit *&field, QSlider *&slider,
                                 int minimum) {
        auto *column = new QVBoxLayout;
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(label));
        field = new QLineEdit;
        field->setFixedWidth(40);
        row->addWidget(field);
        column->addLayout(row);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(minimum, 1000);
        column->addWidget(slider);
        columns->addLayout(column);
    };
    size_column(QStringLiteral("幅(50-1000):"), ent_width_val, sld_width, 50);
    size_column(QStringLiteral("高(20-1000):"), ent_height_val, sld_height, 20);
    sizes->addLayout(columns);
    auto *style_row = new QHBoxLayout;
    style_row->addWidget(new QLabel(QStringLiteral("色:")));
    cmb_color = new QComboBox;
    cmb_color->addItems({QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green"),
                         QStringLiteral("yellow"), QStringLiteral("black")});
    style_row->addWidget(cmb_color);
    style_row->addWidget(new QLabel(QStringLiteral("太さ:")));
    cmb_thick = new QComboBox;
    cmb_thick->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                         QStringLiteral("4"), QStringLiteral("5")});
    style_row->addWidget(cmb_thick);
    style_row->addWidget(new QLabel(QStringLiteral("サムネイル高:")));
    ent_thumb_h = new QLineEdit;
    ent_thumb_h->setFixedWidth(35);
    style_row->addWidget(ent_thumb_h);
    sizes->addLayout(style_row);
    main_layout->addWidget(size_group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btn_ok = new QPushButton(QStringLiteral("設定を保存"));
    btn_ok->setMinimumWidth(120);
    btn_ok->setFixedHeight(28);
    btn_ok->setStyleSheet(SAVE_BUTTON_STYLE);
    connect(btn_ok, &QPushButton::clicked, this, &SettingsDialog::save_settings);
    buttons->addWidget(btn_ok);
    main_layout->addLayout(buttons);
}

void SettingsDialog::set_initial_values()
{
    const ConfigMap &config = configuration.current_config;
    chk_show_frame->setChecked(config.flag(config_key::SHOW_FRAME));
    chk_capture_cursor->setChecked(config.flag(config_key::CAPTURE_CURSOR));
    const qsizetype target = TARGETS.indexOf(config.text(config_key::TARGET));
    cmb_target->setCurrentIndex(target > 0 ? int(target) : 0);
    chk_use_ocr->setChecked(config.flag(config_key::USE_OCR));
    chk_use_uia->setChecked(config.flag(config_key::USE_UIA));
    chk_read_all->setChecked(config.flag(config_key::READ_ALL_IN_BORDER));
    chk_remove_spaces->setChecked(config.flag(config_key::REMOVE_SPACES));
    // A stored value outside a slider's range shows as it is; the slider holds the nearer end.
    const qint64 width = config.number(config_key::WIDTH);
    ent_width_val->setText(QString::number(width));
    sld_width->setValue(int(std::clamp<qint64>(width, sld_width->minimum(), sld_width->maximum())));
    const qint64 height = config.number(config_key::HEIGHT);
    ent_height_val->setText(QString::number(height));
    sld_height->setValue(
        int(std::clamp<qint64>(height, sld_height->minimum(), sld_height->maximum())));
    if (const int colour = cmb_color->findText(config.text(config_key::LINE_COLOR)); colour >= 0)
        cmb_color->setCurrentIndex(colour);
    if (const int thick = cmb_thick->findText(config.text(config_key::LINE_WIDTH)); thick >= 0)
        cmb_thick->setCurrentIndex(thick);
    ent_thumb_h->setText(config.text(config_key::THUMB_HEIGHT));
    show_ranges();
}

void SettingsDialog::show_ranges()
{
    show_range(ent_width_val, 50, 1000, QString::number(sld_width->value()));
    show_range(ent_height_val, 20, 1000, QString::number(sld_height->value()));
    show_range(ent_thumb_h, 30, 120,
               QString::number(configuration.current_config.number(config_key::THUMB_HEIGHT, 60)));
}

void SettingsDialog::connect_fields()
{
    connect(sld_width, &QSlider::valueChanged, ent_width_val,
            [this](int value) { ent_width_val->setText(QString::number(value)); });
    connect(sld_height, &QSlider::valueChanged, ent_height_val,
            [this](int value) { ent_height_val->setText(QString::number(value)); });
    connect(ent_width_val, &QLineEdit::textChanged, this, &SettingsDialog::on_width_text_changed);
    connect(ent_height_val, &QLineEdit::textChanged, this, &SettingsDialog::on_height_text_changed);
    for (QLineEdit *field : {ent_width_val, ent_height_val, ent_thumb_h})
        connect(field, &QLineEdit::textChanged, this, &SettingsDialog::show_ranges);
}

void SettingsDialog::on_width_text_changed(const QString &text)
{
    if (const std::optional<qint64> value = parse_field_number(text);
        value && *value >= 50 && *value <= 1000)
        sld_width->setValue(int(*value));
}

void SettingsDialog::on_height_text_changed(const QString &text)
{
    if (const std::optional<qint64> value = parse_field_number(text);
        value && *value >= 20 && *value <= 1000)
        sld_height->setValue(int(*value));
}

void SettingsDialog::save_settings()
{
    // Changed on a copy and put in place at once: a capture taking its settings meanwhile gets
    // the old ones or the new ones, never a mixture.
    ConfigMap config = configuration.current_config;
    config.set(config_key::SHOW_FRAME, flag_text(chk_show_frame->isChecked()));
    config.set(config_key::CAPTURE_CURSOR, flag_text(chk_capture_cursor->isChecked()));
    config.set(config_key::USE_OCR, flag_text(chk_use_ocr->isChecked()));
    config.set(config_key::USE_UIA, flag_text(chk_use_uia->isChecked()));
    config.set(config_key::READ_ALL_IN_BORDER, flag_text(chk_read_all->isChecked()));
    config.set(config_key::REMOVE_SPACES, flag_text(chk_remove_spaces->isChecked()));
    config.set(config_key::TARGET, TARGETS.value(cmb_target->currentIndex(), TARGETS.first()));
    config.set(config_key::WIDTH, qint64(sld_width->value()));
    config.set(config_key::HEIGHT, qint64(sld_height->value()));
    config.set(config_key::LINE_COLOR, cmb_color->currentText());
    config.set(config_key::LINE_WIDTH, qint64(cmb_thick->currentText().toInt()));
    if (const std::optional<qint64> thumb = parse_field_number(ent_thumb_h->text());
        thumb && *thumb >= 30 && *thumb <= 120)
        config.set(config_key::THUMB_HEIGHT, *thumb);
    configuration.current_config = config;
    configuration.show_frame_var = config.flag(config_key::SHOW_FRAME);
    save_configuration(configuration, settings_path);
    accept();
}
