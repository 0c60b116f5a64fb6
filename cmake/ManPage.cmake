# Writes the manual page tessary(1) from the program's own help texts.
# Run as: cmake -DTESSARY=<program> -DVERSION=<x.y.z> -DOUTPUT=<file> -P ManPage.cmake
foreach(var TESSARY VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake needs -D${var}=...")
  endif()
endforeach()

# The help text of `tessary <args>` (its standard output); a failure stops the build.
function(help_text out)
  execute_process(COMMAND ${TESSARY} ${ARGN}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tessary ${ARGN} exited with ${status}: ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as a roff block shown line for line: backslashes and hyphens are
# escaped, the few characters beyond ASCII that the help uses become roff's
# named glyphs, and a line that begins with "." or "'" is not taken as a
# request.
function(roff_block out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "×" "\\(mu" text "${text}")
  string(REPLACE "∞" "\\[if]" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_text(main --help)
help_text(capture capture --help)
help_text(screenshot screenshot --help)
roff_block(main "${main}")
roff_block(capture "${capture}")
roff_block(screenshot "${screenshot}")

# string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set (reproducible builds).
string(TIMESTAMP date "%Y-%m-%d" UTC)

file(WRITE ${OUTPUT} ".TH TESSARY 1 \"${date}\" \"Tessary ${VERSION}\" \"User Commands\"
.SH NAME
tessary \\- turn web pages into layered PSD documents
.SH SYNOPSIS
.B tessary
.RI [ address-or-file ...]
.br
.B tessary capture
.I address-or-file
.B \\-o
.I page.psd
.RI [ options ]
.br
.B tessary screenshot
.I address-or-file
.B \\-o
.I page.png
.RI [ options ]
.SH DESCRIPTION
${main}.SH CAPTURE
${capture}.SH SCREENSHOT
${screenshot}.SH ENVIRONMENT
.TP
.B TESSARY_BROWSER
the Chromium program to run when no
.B \\-\\-browser
is given (default: chromium\\-headless\\-shell on the
.BR PATH ).
.TP
.B TESSARY_RESOURCES
a folder to take the page scripts and the welcome page from instead of the installed ones.
.SH FILES
.TP
.I ../share/tessary/
beside the folder of the program: page scripts, jQuery and the welcome page.
.TP
.I tessary\\-window
beside the program: the desktop window it starts when given no command.
")
