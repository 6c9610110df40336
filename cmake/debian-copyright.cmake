# The licence in Debian's machine-readable copyright format, made from LICENSE so that the
# licence's text lives in one file: the MIT licence is the one Debian calls Expat.
function(quorvel_debian_copyright licence output)
  file(READ ${licence} text)
  if(NOT text MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*)$")
    message(FATAL_ERROR "${licence} has no line \"Copyright (c) ...\" before its text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" body)
  # A blank line of the text is a line of one "." in the field.
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  file(WRITE ${output}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quorvel

Files: *
Copyright: ${holder}
License: Expat
 ${body}
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence})
endfunction()
