# Makes the command line's help text into a C++ header for --help and into
# the manual page, so both say the same. Run as a script:
#   cmake -DHELP=text -DHEADER=out.inc -DMAN=out.1 -DVERSION=x.y -P HelpText.cmake
# The text's form: usage lines first ("Usage: " then lines indented to line
# up under it), paragraphs, headings ending in ":", and under a heading
# entries indented by two spaces with their text indented by six.
file(STRINGS "${HELP}" lines ENCODING UTF-8)
file(READ "${HELP}" text)

file(WRITE "${HEADER}" "// Made from CommandLineHelp.txt by cmake/HelpText.cmake.\n"
                       "static const char CommandLineHelpText[] = R\"orvikhelp(${text})orvikhelp\";\n")

# Roff: backslashes and dashes escaped, a leading dot or quote kept literal.
function(roff out value)
  string(REPLACE "\\" "\\e" value "${value}")
  string(REPLACE "-" "\\-" value "${value}")
  if(value MATCHES "^[.']")
    set(value "\\&${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(man ".TH ORVIKPING 1 \"\" \"Orvik Ping ${VERSION}\" \"User Commands\"\n.SH NAME\nOrvikPing \\- network diagnostics workbench; ping and trace route from the command line\n.SH SYNOPSIS\n")
set(state usage)
foreach(line IN LISTS lines)
  if(state STREQUAL "usage")
    if(line STREQUAL "")
      string(APPEND man ".SH DESCRIPTION\n")
      set(state text)
      continue()
    endif()
    string(REGEX REPLACE "^(Usage:)? +" "" line "${line}")
    roff(line "${line}")
    string(APPEND man ".B ${line}\n.br\n")
  elseif(line STREQUAL "")
    continue()
  elseif(line MATCHES "^[^ ].*:$")
    string(REGEX REPLACE ":$" "" heading "${line}")
    string(TOUPPER "${heading}" heading)
    string(APPEND man ".SH \"${heading}\"\n")
  elseif(line MATCHES "^      ")
    string(STRIP "${line}" line)
    roff(line "${line}")
    string(APPEND man "${line}\n")
  elseif(line MATCHES "^  ")
    string(STRIP "${line}" line)
    roff(line "${line}")
    string(APPEND man ".TP\n.B ${line}\n")
  else()
    roff(line "${line}")
    string(APPEND man ".PP\n${line}\n")
  endif()
endforeach()
file(WRITE "${MAN}" "${man}")
