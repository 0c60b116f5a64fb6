# Builds the Debian package from the tests' build with cpack (into a fresh
# folder under the system's temporary folder, gzip instead of xz to keep it
# quick) and checks its control fields and file list with dpkg-deb.
# Run as: cmake -DBUILD_DIR=... -DVERSION=... -P PackageTest.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR "test_package: ${ARGN}")
endfunction()

# Runs a command and sets `out` to its standard output; fails unless it exits 0.
function(run_checked out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${ARGN} exited with ${status}\n${text}\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(temp "$ENV{TMPDIR}")
if(NOT temp)
  set(temp /tmp)
endif()
string(RANDOM LENGTH 10 suffix)
set(work ${temp}/tessary-package-${suffix})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

run_checked(ignored cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${work}
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip)
file(GLOB debs ${work}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  fail("cpack wrote ${count} packages: ${debs}")
endif()
get_filename_component(deb_name ${debs} NAME)
if(NOT deb_name MATCHES "^tessary_${VERSION}_[a-z0-9]+\\.deb$")
  fail("the package is named ${deb_name}")
endif()

# Control fields.
run_checked(package dpkg-deb -f ${debs} Package)
run_checked(version dpkg-deb -f ${debs} Version)
run_checked(depends dpkg-deb -f ${debs} Depends)
string(STRIP "${package}" package)
string(STRIP "${version}" version)
if(NOT package STREQUAL "tessary" OR NOT version STREQUAL "${VERSION}")
  fail("Package: ${package}, Version: ${version}")
endif()
# What the programs link (found by dpkg-shlibdeps) and what they run or read.
string(REGEX REPLACE "[ \n]" "" depends_list "${depends}")
string(REPLACE "," ";" depends_list "${depends_list}")
set(names)
foreach(entry IN LISTS depends_list)
  string(REGEX REPLACE "\\(.*\\)" "" name "${entry}")
  list(APPEND names ${name})
endforeach()
foreach(expected
    libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libspng0 libfreetype6 libfontconfig1 libxcb1
    chromium-headless-shell libjs-jquery fonts-liberation2 fonts-noto-core)
  if(NOT expected IN_LIST names)
    fail("Depends lacks ${expected}: ${depends}")
  endif()
endforeach()
foreach(name IN LISTS names)
  if(name MATCHES "-dev$")
    fail("Depends names a development package: ${name}")
  endif()
endforeach()

# File list: everything under /usr, with the programs, resources, desktop
# entry, icons, metainfo and manual page; jquery.js links to libjs-jquery's file.
run_checked(contents dpkg-deb -c ${debs})
string(REPLACE "\n" ";" lines "${contents}")
set(paths)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES " \\./(.*)$")
    fail("unexpected line in the file list: ${line}")
  endif()
  set(path "${CMAKE_MATCH_1}")
  if(NOT path STREQUAL "" AND NOT path MATCHES "^usr/")
    fail("the package installs outside /usr: ${path}")
  endif()
  string(REGEX REPLACE " -> .*$" "" path "${path}")
  list(APPEND paths ${path})
endforeach()
foreach(expected
    usr/bin/tessary
    usr/bin/tessary-window
    usr/share/tessary/tessary.js
    usr/share/tessary/paint_order.js
    usr/share/tessary/welcome.html
    usr/share/tessary/jquery.js
    usr/share/applications/tessary.desktop
    usr/share/icons/hicolor/scalable/apps/tessary.svg
    usr/share/icons/hicolor/48x48/apps/tessary.png
    usr/share/icons/hicolor/128x128/apps/tessary.png
    usr/share/icons/hicolor/256x256/apps/tessary.png
    usr/share/metainfo/org.tessary.Tessary.metainfo.xml
    usr/share/man/man1/tessary.1.gz)
  if(NOT expected IN_LIST paths)
    fail("the package lacks /${expected}\n${contents}")
  endif()
endforeach()
if(NOT contents MATCHES "\\./usr/share/tessary/jquery\\.js -> /usr/share/javascript/jquery/jquery\\.min\\.js")
  fail("/usr/share/tessary/jquery.js is not a link to libjs-jquery's jquery.min.js\n${contents}")
endif()
if(NOT contents MATCHES "-rwxr-xr-x root/root [^\n]* \\./usr/bin/tessary\n")
  fail("/usr/bin/tessary is not an executable owned by root\n${contents}")
endif()

file(REMOVE_RECURSE ${work})
message(STATUS "test_package: ${deb_name}, Depends: ${depends}")
