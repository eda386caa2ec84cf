#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
struct Configuration;

// The capture and reading options of the configuration map, edited in one modal dialog. Saving
// writes the map, then the settings file through save_configuration, as the window's close does,
// so a file that did not load is kept before it is written over; every reader picks the new
// values up the next time it reads them.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // settings_path: the file a save writes (the working directory's setting.ini by default).
    explicit SettingsDialog(Configuration &configuration, QWidget *parent = nullptr,
                            const QString &settings_path = QString());

    QCheckBox *chk_show_frame = nullptr;
    QCheckBox *chk_capture_cursor = nullptr;
    QComboBox *cmb_target = nullptr;
    QCheckBox *chk_use_ocr = nullptr;
    QCheckBox *chk_use_uia = nullptr;
    QCheckBox *chk_read_all = nullptr;
    QCheckBox *chk_remove_spaces = nullptr;
    QLineEdit *ent_width_val = nullptr;
    QSlider *sld_width = nullptr;
    QLineEdit *ent_height_val = nullptr;
    QSlider *sld_height = nullptr;
    QComboBox *cmb_color = nullptr;
    QComboBox *cmb_thick = nullptr;
    QLineEdit *ent_thumb_h = nullptr;
    QPushButton *btn_ok = nullptr;

public Q_SLOTS:
    void on_width_text_changed(const QString &text);
    void on_height_text_changed(const QString &text);
    void save_settings();

private:
    void init_ui();
    void set_initial_values();
    void connect_fields();
    void show_ranges();

    Configuration &configuration;
    QString settings_path;
};

// A whole number as the dialog's fields read it: blanks around it, an optional sign and decimal
// digits, full-width ones included.
std::optional<qint64> parse_field_number(const QString &text);
