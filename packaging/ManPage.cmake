# Writes a man page from a program's --help, so the page and the program never disagree.
#   PROGRAM   the built program     NAME     its name      SECTION  the man section
#   SUMMARY   the one-line summary  VERSION  the version   OUTPUT   the .gz to write
#   FILES     (optional) text of a FILES section, lines separated by "|"
# Settings in the environment would change or break what --help prints.
foreach(var HERO_CONFIG HERO_DATA_DIR HERO_CONFIG_DIR)
  unset(ENV{${var}})
endforeach()
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${err}")
endif()

# roff: a backslash is \e, a hyphen \-, and a line must not start with a control character.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

roff_escape("${help}" body)
roff_escape("${SUMMARY}" summary)
string(TOUPPER "${NAME}" upper)
set(page ".TH ${upper} ${SECTION} \"\" \"${NAME} ${VERSION}\" \"Hero\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n")
string(APPEND page ".SH DESCRIPTION\nWhat \\fB${NAME} \\-\\-help\\fR prints:\n.PP\n.nf\n${body}.fi\n")
if(FILES)
  string(REPLACE "|" "\n" files "${FILES}")
  roff_escape("${files}" files)
  string(APPEND page ".SH FILES\n.nf\n${files}\n.fi\n")
endif()

get_filename_component(dir ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(MAKE_DIRECTORY ${dir})
file(WRITE ${plain} "${page}")
file(REMOVE ${OUTPUT})
file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${plain} FORMAT raw COMPRESSION GZip)
