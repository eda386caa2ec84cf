#pragma once

#include <QTranslator>
#include <memory>

// Qt's own texts (standard buttons, the file dialog, a line edit's menu) in Japanese, as the rest
// of the interface is, whatever the system's language: installed in the running application
// and removed again when the translator goes. Nothing when the translations are not installed
// (Debian's qt6-translations-l10n); Qt's English texts stay then.
std::unique_ptr<QTranslator> install_qt_translations();
