# The Debian package for every user of a machine (QUILLON_PACKAGE=ON; scripts/package builds
# it): the program folder whole under /opt/quillon, owned by root, with a menu entry, a start
# at every login (a tray program that is not running catches no button) and the Debian
# packages it loads as dependencies. Each user's settings then live in the home folder, since
# nobody but root may write to the program folder.
set(QUILLON_PACKAGE_PREFIX "/opt/quillon")
set(packaging "${PROJECT_SOURCE_DIR}/packaging")
set(doc "/usr/share/doc/quillon")

install(FILES "${packaging}/quillon.desktop" DESTINATION /usr/share/applications)
install(FILES "${packaging}/quillon-autostart.desktop" DESTINATION /etc/xdg/autostart RENAME quillon.desktop)
install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/app.svg" DESTINATION /usr/share/icons/hicolor/scalable/apps
        RENAME quillon.svg)
install(FILES "${packaging}/copyright" DESTINATION "${doc}")
install(FILES "${packaging}/lintian-overrides" DESTINATION /usr/share/lintian/overrides RENAME quillon)
# Debian keeps a package's change log compressed, without a time stamp inside.
set(changelog "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${changelog}"
                   COMMAND gzip -9nc "${packaging}/changelog" > "${changelog}"
                   DEPENDS "${packaging}/changelog" VERBATIM)
add_custom_target(package_changelog ALL DEPENDS "${changelog}")
install(FILES "${changelog}" DESTINATION "${doc}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${QUILLON_PACKAGE_PREFIX}")
set(CPACK_PACKAGE_CONTACT "Quillon developers <quillon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray program for the buttons of a document scanner")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillon turns a press of a document scanner's button, or a click in its\n\
event panel, into a finished scan job: JPEG, BMP, PNG, TIFF or PDF pages,\n\
or text through OCR, saved, e-mailed, printed or opened in an application.\n\
It starts at every login and keeps each user's settings in the home folder.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program folder's files link, found by dpkg-shlibdeps, and what they load
# or run by name: the window system's Qt plugins, the icons' SVG support, the OCR's English
# data, the desktop's opener and mail composer.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, tesseract-ocr-eng, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
# The start at login is the administrator's to switch off: an edit there survives updates.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${packaging}/conffiles")
set(CPACK_STRIP_FILES ON)
include(CPack)
