# What `cmake --install <build> --prefix P` puts under P:
#   bin/tessary, bin/tessary-window         the programs
#   share/tessary/                          page scripts, jQuery, welcome page, icon
#   share/applications/tessary.desktop      "Open with" on the desktop
#   share/icons/hicolor/.../tessary.*       the application icon (SVG and PNGs)
#   share/metainfo/org.tessary.Tessary.metainfo.xml
#   share/man/man1/tessary.1.gz             the manual page, made from the help texts
# The programs find share/tessary from their own folder (../share/tessary), so
# any prefix works and nothing points back into the source or build tree.
include(GNUInstallDirs)

set(TESSARY_RELEASE_DATE 2026-12-13)

install(TARGETS tessary tessary-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TESSARY_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tessary)
get_property(resource_files GLOBAL PROPERTY TESSARY_RESOURCE_FILES)
install(FILES ${resource_files} DESTINATION ${TESSARY_DATA_DIR})

# jQuery is Debian's (libjs-jquery). Installed into /usr (the Debian package),
# jquery.js is a link to the file libjs-jquery keeps up to date; under any
# other prefix it is a copy made at install time.
install(CODE "
  set(jquery \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TESSARY_DATA_DIR}/jquery.js\")
  file(REMOVE \"\${jquery}\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    message(STATUS \"Installing: \${jquery} -> ${TESSARY_JQUERY}\")
    file(CREATE_LINK \"${TESSARY_JQUERY}\" \"\${jquery}\" SYMBOLIC)
  else()
    message(STATUS \"Installing: \${jquery} (a copy of ${TESSARY_JQUERY})\")
    file(COPY_FILE \"${TESSARY_JQUERY}\" \"\${jquery}\")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${jquery}\")")

# The icon: our SVG, and PNGs rendered from it at build time with rsvg-convert
# (Debian's librsvg2-bin). The 256-pixel one also goes into the resources,
# where the window takes it when the icon theme does not have it.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install the Debian package librsvg2-bin")
endif()
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/tessary.svg)
set(icon_outputs)
foreach(size 48 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tessary.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icon_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(resource_icon ${TESSARY_RESOURCE_DIR}/tessary.png)
add_custom_command(OUTPUT ${resource_icon}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/icons/256x256/tessary.png ${resource_icon}
  DEPENDS ${CMAKE_BINARY_DIR}/icons/256x256/tessary.png
  VERBATIM)
add_custom_target(tessary-icons ALL DEPENDS ${icon_outputs} ${resource_icon})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${resource_icon} DESTINATION ${TESSARY_DATA_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/tessary.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/resources/org.tessary.Tessary.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/metainfo/org.tessary.Tessary.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/org.tessary.Tessary.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# tessary(1) from `tessary --help` and each command's --help, remade when
# the program changes, and installed compressed as Debian keeps manual pages.
# Leak checking is off for these runs of a sanitized build.
set(man_page ${CMAKE_BINARY_DIR}/man/tessary.1)
add_custom_command(OUTPUT ${man_page} ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          ${CMAKE_COMMAND} -DTESSARY=$<TARGET_FILE:tessary> -DVERSION=${PROJECT_VERSION} -DOUTPUT=${man_page}
          -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  COMMAND gzip -9nkf ${man_page}
  DEPENDS tessary ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  COMMENT "Writing the manual page tessary(1)"
  VERBATIM)
add_custom_target(tessary-man ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
