# The Debian package, torebina_<version>_amd64.deb, made by CPack from an installed tree
# (scripts/package.sh). dpkg-shlibdeps finds the libraries the program links; the rest of what it
# needs at run time is named here.
# CPack installs what is built; building is left to the build, so that making the package from a
# built tree compiles nothing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torebina)
set(CPACK_PACKAGE_VENDOR "The Torebina authors")
set(CPACK_PACKAGE_CONTACT "${TOREBINA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "click recorder: a screenshot and a caption for every click")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "While recording, every mouse-button press anywhere on the desktop, and
every press of F8, becomes one numbered record: a cropped screenshot around
the click and a one-line caption read through the accessibility bus or, failing
that, by OCR with Tesseract. The main window lists the records, and exports
them as an HTML page, a Word document, a PDF or a Markdown document. The user
interface is in Japanese. It records in an X11 session, and in GNOME's Wayland
session through a GNOME Shell extension of its own.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# libtesseract is opened at run time (dlopen), so shlibdeps cannot see it; the language data and
# a font with Japanese glyphs are needed for the captions and the window to be readable.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libtesseract5, tesseract-ocr-jpn, tesseract-ocr-eng, fonts-noto-cjk")
# The programs it starts (the report opener, the paint program, the bus that installing the GNOME
# Shell extension before the first login runs under) and what makes captions, the cursor and the
# PDF better without being needed to run: the accessibility bus, the cursor theme, the font of the
# status symbols, the PDF's font (without it the PDF is set in Noto Sans CJK and comes out
# larger), Qt's own texts (standard buttons) in Japanese; and Qt's Wayland plugin, for a Wayland
# session without Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, kolourpaint, dbus-daemon, at-spi2-core, adwaita-icon-theme, fonts-symbola, fonts-ipafont-gothic, qt6-translations-l10n, qt6-wayland")
include(CPack)
