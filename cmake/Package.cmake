# The Debian package: `cpack -G DEB` in a build folder (scripts/package makes
# a release build and runs it). The libraries the programs link come from
# dpkg-shlibdeps; what they run or read without linking it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VENDOR Tessary)
set(CPACK_PACKAGE_CONTACT "Tessary <support@tessary.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn web pages into layered PSD documents")
set(CPACK_PACKAGE_DESCRIPTION "Tessary loads a web page in headless Chromium and writes it as a layered
PSD document: every visible element is rendered alone into a transparent
bitmap and becomes a layer, nested in groups that follow the page's
elements and stacking order. It has a desktop window and the command
tessary (capture, screenshot).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# libqt6core6, libqt6gui6, libqt6widgets6, libspng0, zlib1g, libfreetype6,
# libfontconfig1, libxcb1, libc6, libstdc++6 ...: from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run or read without being linked: the browser, jQuery (jquery.js is a link
# to libjs-jquery's file) and the fonts pages are laid out with. The window's
# X11 platform plugin comes with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "chromium-headless-shell, libjs-jquery, fonts-liberation2, fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-liberation, fonts-dejavu-core, fonts-dejavu-extra, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
