#pragma once

#include <QString>

// Where this build put the programs that the tests start, and where the sources keep their data.
// The paths live in one small generated file (tests/CMakeLists.txt) rather than in every test's
// compile flags: a compile that carries no path of its clone is the same in any clone, so a
// second clone on the machine takes its objects from the compiler cache.
namespace build_paths {

QString torebina();
QString fixture_app();
QString report_files_fixture();
// tests/fixtures/gtk_fixture.js, the GTK window that gjs shows
QString gtk_fixture();
// tests/reports, with the expected page and the python-docx reader
QString report_test_data();
// Qt's offscreen platform with the widget tests' one 1920 x 1080 screen
QString offscreen_platform();

} // namespace build_paths
