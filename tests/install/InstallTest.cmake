# Installs the build into a fresh prefix under the system's temporary folder
# and checks what a user of the installed program gets:
#   - the programs, resources, desktop entry, icons, metainfo and manual page,
#     each accepted by its Debian validator;
#   - `tessary capture` on a page copied outside the source tree exits 0 and
#     writes a PSD (its resources come from <prefix>/share/tessary).
# Run as: cmake -DBUILD_DIR=... -DFIXTURES=... -DOUTPUT=... -P InstallTest.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR "test_install: ${ARGN}")
endfunction()

# Runs a command; fails with its output unless it exits 0.
function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${ARGN} exited with ${status}\n${out}\n${err}")
  endif()
endfunction()

set(temp "$ENV{TMPDIR}")
if(NOT temp)
  set(temp /tmp)
endif()
string(RANDOM LENGTH 10 suffix)
set(work ${temp}/tessary-install-${suffix})
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

run_checked(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file
    bin/tessary
    bin/tessary-window
    share/tessary/tessary.js
    share/tessary/paint_order.js
    share/tessary/jquery.js
    share/tessary/welcome.html
    share/tessary/tessary.png
    share/applications/tessary.desktop
    share/icons/hicolor/scalable/apps/tessary.svg
    share/icons/hicolor/48x48/apps/tessary.png
    share/icons/hicolor/128x128/apps/tessary.png
    share/icons/hicolor/256x256/apps/tessary.png
    share/metainfo/org.tessary.Tessary.metainfo.xml
    share/man/man1/tessary.1.gz)
  if(NOT EXISTS ${prefix}/${file})
    fail("${file} is not installed")
  endif()
endforeach()
foreach(program tessary tessary-window)
  if(IS_SYMLINK ${prefix}/bin/${program} OR NOT EXISTS ${prefix}/bin/${program})
    fail("bin/${program} is not a program file")
  endif()
endforeach()

# jQuery is a copy of Debian's.
file(SHA256 ${prefix}/share/tessary/jquery.js installed_jquery)
file(SHA256 /usr/share/javascript/jquery/jquery.min.js debian_jquery)
if(NOT installed_jquery STREQUAL debian_jquery)
  fail("share/tessary/jquery.js is not Debian's jquery.min.js")
endif()

# Nothing installed names the source or the build tree.
get_filename_component(source_dir ${FIXTURES}/../../.. ABSOLUTE)
file(GLOB_RECURSE text_files ${prefix}/share/*.js ${prefix}/share/*.html ${prefix}/share/*.desktop ${prefix}/share/*.xml)
foreach(file IN LISTS text_files)
  file(READ ${file} text)
  foreach(tree ${source_dir} ${BUILD_DIR})
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      fail("${file} names ${tree}")
    endif()
  endforeach()
endforeach()

# Validators of the desktop entry, the metainfo and the manual page.
run_checked(desktop-file-validate ${prefix}/share/applications/tessary.desktop)
run_checked(appstreamcli validate --no-net ${prefix}/share/metainfo/org.tessary.Tessary.metainfo.xml)
execute_process(COMMAND gzip -dc ${prefix}/share/man/man1/tessary.1.gz OUTPUT_FILE ${work}/tessary.1 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("share/man/man1/tessary.1.gz is not a gzip file")
endif()
execute_process(COMMAND groff -man -ww -z ${work}/tessary.1 RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  fail("groff finds fault with tessary.1 (${status}):\n${warnings}")
endif()
file(READ ${work}/tessary.1 man)
foreach(expected "\\-\\-text\\-layers" "\\-\\-scale 1|2" ".SH SCREENSHOT")
  string(FIND "${man}" "${expected}" at)
  if(at EQUAL -1)
    fail("tessary.1 lacks ${expected}")
  endif()
endforeach()

# The installed program captures a page that lives outside the source tree,
# with no resource folder given by the environment.
file(MAKE_DIRECTORY ${work}/page)
file(COPY ${FIXTURES}/images.html ${FIXTURES}/picture.png DESTINATION ${work}/page)
set(psd ${work}/images.psd)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=TESSARY_RESOURCES
          ${prefix}/bin/tessary capture page/images.html -o ${psd}
  WORKING_DIRECTORY ${work}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("the installed tessary capture exited with ${status}\n${out}\n${err}")
endif()
if(NOT EXISTS ${psd})
  fail("the installed tessary capture wrote no PSD")
endif()
file(READ ${psd} signature LIMIT 4 HEX)
if(NOT signature STREQUAL "38425053") # "8BPS"
  fail("${psd} is not a PSD document")
endif()
file(SIZE ${psd} size)
if(size LESS 1000)
  fail("${psd} has only ${size} bytes")
endif()

# The document is kept with the other tests' output; the prefix goes.
file(MAKE_DIRECTORY ${OUTPUT})
file(COPY_FILE ${psd} ${OUTPUT}/images.psd)
file(REMOVE_RECURSE ${work})
message(STATUS "test_install: installed into a temporary prefix and captured a page (${size} bytes)")
