# The registry of encodings, encodings/registry.tsv: read once when the
# project is configured, into global properties that everything else asks.
#
#   ICV_ENCODINGS                       the names, in the registry's order
#   ICV_ENCODING_<NAME>_<COLUMN>        a column of NAME's row (FOLDER, UNIT,
#                                       LONGEST, CODEC, FAMILY, INDEX,
#                                       ALIASES, DETECT, MARKER, EXTENDS,
#                                       COMPOSE, LANGUAGE, SIGNATURE, BOM), "-"
#                                       where the row has none
#
#   icv_registry_column(<var> <NAME> <COLUMN>)
#       A column of a row; fails for a name the registry lacks.
#
#   icv_encoding_fixture(<var> <NAME>)
#       The fixture file of an encoding, tests/fixtures/<NAME>.py.
#
#   icv_registry_cxx_rows(<file>)
#       Writes the rows as initialisers of icv_registry_row (see
#       encodings/registry.h), for the programs that need the facts at run
#       time.

set(ICV_REGISTRY_FILE ${PROJECT_SOURCE_DIR}/encodings/registry.tsv)
set(ICV_REGISTRY_COLUMNS NAME FOLDER UNIT LONGEST CODEC FAMILY INDEX ALIASES DETECT MARKER EXTENDS
  COMPOSE LANGUAGE SIGNATURE BOM)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ICV_REGISTRY_FILE})

function(icv_read_registry)
  file(STRINGS ${ICV_REGISTRY_FILE} lines ENCODING UTF-8)
  list(LENGTH ICV_REGISTRY_COLUMNS width)
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    if(line MATCHES "[; \"\\]")
      message(FATAL_ERROR "registry row \"${line}\": fields hold no spaces, ';', '\"' nor '\\'")
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields n)
    if(NOT n EQUAL width)
      message(FATAL_ERROR "registry row \"${line}\": ${n} fields, ${width} wanted "
        "(${ICV_REGISTRY_COLUMNS})")
    endif()
    list(GET fields 0 name)
    if(name IN_LIST names)
      message(FATAL_ERROR "the registry has two rows for ${name}")
    endif()
    list(APPEND names ${name})
    foreach(column value IN ZIP_LISTS ICV_REGISTRY_COLUMNS fields)
      set_property(GLOBAL PROPERTY ICV_ENCODING_${name}_${column} "${value}")
    endforeach()
  endforeach()
  foreach(name IN LISTS names)
    get_property(extends GLOBAL PROPERTY ICV_ENCODING_${name}_EXTENDS)
    if(NOT extends STREQUAL "-" AND NOT extends IN_LIST names)
      message(FATAL_ERROR "registry row ${name}: it extends ${extends}, which has no row")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ICV_ENCODINGS ${names})
endfunction()

function(icv_registry_column var name column)
  get_property(known GLOBAL PROPERTY ICV_ENCODING_${name}_NAME SET)
  if(NOT known)
    message(FATAL_ERROR "encodings/registry.tsv has no row ${name}")
  endif()
  get_property(value GLOBAL PROPERTY ICV_ENCODING_${name}_${column})
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

function(icv_registry_cxx_rows file)
  get_property(names GLOBAL PROPERTY ICV_ENCODINGS)
  set(text "// Written from encodings/registry.tsv when the project is configured.\n")
  foreach(name IN LISTS names)
    set(row "")
    foreach(column IN LISTS ICV_REGISTRY_COLUMNS)
      get_property(value GLOBAL PROPERTY ICV_ENCODING_${name}_${column})
      if(column STREQUAL "UNIT" OR column STREQUAL "LONGEST")
        string(APPEND row "${value}, ")
      elseif(column STREQUAL "DETECT")
        if(value STREQUAL "-")
          set(value 0)
        endif()
        string(APPEND row "${value}, ")
      else()
        if(value STREQUAL "-")
          set(value "")
        endif()
        string(APPEND row "\"${value}\", ")
      endif()
    endforeach()
    string(APPEND text "{${row}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()

icv_read_registry()

# The fixture file of an encoding: short texts in it for the modules that
# read it (tests/fixtures/README.md).
function(icv_encoding_fixture var name)
  icv_registry_column(name ${name} NAME)
  set(file ${PROJECT_SOURCE_DIR}/tests/fixtures/${name}.py)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "encoding ${name} has no fixture file tests/fixtures/${name}.py")
  endif()
  set(${var} ${file} PARENT_SCOPE)
endfunction()
