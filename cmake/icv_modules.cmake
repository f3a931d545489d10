# How the family is put together: object libraries for the engine and for
# each encoding, and one function call per module.
#
#   icv_object_library(<target> <sources>...)
#       An OBJECT library compiled as module code (no exceptions, no RTTI).
#
#   icv_register_encoding(<NAME> <target> [EXPORTS <symbol>...]
#                         [OBJECTS <object-library>...] [USES <NAME>...]
#                         [CODEC <python-codec>])
#       Makes an encoding known to icv_add_module under the name modules use
#       (the name in "<FROM>%<TO>.so").  <target> holds the descriptor;
#       OBJECTS are further object libraries every module of the encoding
#       links; USES names encodings whose objects (not exports) it builds on.
#       EXPORTS are the symbols a module of this encoding exports for it
#       (default: <id>_desc for a target named icv_enc_<id>).  CODEC is the
#       name of the encoding in Python's codecs, which the tests use to make
#       corpora (default: the lower-case NAME).
#
#   icv_add_module(<FROM> <TO> [LOOP <file> [LOOP_SOURCES <file>[@<level>]...]]
#                  [KERNEL_LEVELS <level>...] [LOOP_ID <id>]
#                  [REPLACE <old> <new>]... [FIXTURES <file>...])
#       Builds lib/iconv/<FROM>%<TO>.so from the engine, both encodings and
#       the binding modules/<FROM>%<TO>.cpp, with a conversion call of its
#       own when LOOP names one (else the engine's default), and its twin on
#       the engine's generic loop in lib/iconv-generic/.  LOOP_SOURCES are
#       further files of the loop (in modules/); one given as <file>@<level>
#       is compiled for that CPU level (see the levels below), and only
#       where the level exists, for the loop to choose at run time.  REPLACE
#       links the object library <new> in place of a registered <old>.
#       FIXTURES are Python files of short input texts in FROM (see
#       tests/fixtures/); every module is registered with the module test
#       harnesses.  Two facts about the loop tell the harnesses what a run
#       can change: KERNEL_LEVELS, the CPU levels above the baseline the
#       loop has kernels for (those of LOOP_SOURCES and any the loop's own
#       code selects at run time, as with target attributes), so only those
#       modules run again at the lower levels; and LOOP_ID, the code the
#       loop is made of (default: the LOOP file, "generic" without one), so
#       the thread test under TSan takes one module per loop.
#
#   icv_module_objects(<var> <FROM> <TO> [TRANSLIT <object-library>] [GENERIC])
#       The object files of a registered module, to link it into a program
#       or into another build of the module (another transliteration path,
#       or the generic loop).
#
#   icv_module_variant(<target> <FROM> <TO> DIR <dir> [TRANSLIT <object-library>] [GENERIC])
#       Another build of a registered module, under its own file name in <dir>.

# The CPU levels of x86-64 the specialised loops have kernels for, from the
# baseline every such machine runs up, and the compiler options of a loop
# source written for a level above it; elsewhere such sources are left out.
# The names are those modules/loop_cpu_level.h reads from the environment
# variable ICV_CPU_LEVEL, which forces a lower level for the tests and the
# benchmark.
set(ICV_CPU_LEVEL_OPTIONS_x86-64-v3 -march=x86-64-v3)
set(ICV_CPU_LEVEL_OPTIONS_avx512-vbmi2 -march=x86-64-v4 -mavx512vbmi2)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ICV_CPU_LEVELS sse2 x86-64-v3 avx512-vbmi2)
else()
  set(ICV_CPU_LEVELS "")
endif()

set(ICV_ENTRY_POINT_EXPORTS
  _icv_open _icv_open_attr _icv_iconv _icv_close _icv_iconvstr _icv_iconvctl _lib_version)
set(ICV_ENGINE_EXPORTS _generic_iconv_open _generic_iconv _generic_iconv_close)

function(icv_object_library name)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE ${ICV_MODULE_CXX_FLAGS})
endfunction()

function(icv_register_encoding name target)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "CODEC" "EXPORTS;OBJECTS;USES")
  if(NOT ARG_EXPORTS)
    string(REGEX REPLACE "^icv_enc_" "" id "${target}")
    set(ARG_EXPORTS ${id}_desc)
  endif()
  if(NOT ARG_CODEC)
    string(TOLOWER "${name}" ARG_CODEC)
  endif()
  set(objects ${target} ${ARG_OBJECTS})
  foreach(used IN LISTS ARG_USES)
    get_property(used_objects GLOBAL PROPERTY ICV_ENCODING_${used}_OBJECTS)
    if(NOT used_objects)
      message(FATAL_ERROR "encoding ${name} uses ${used}, which is not registered (yet)")
    endif()
    list(APPEND objects ${used_objects})
  endforeach()
  list(REMOVE_DUPLICATES objects)
  set_property(GLOBAL PROPERTY ICV_ENCODING_${name}_TARGET ${target})
  set_property(GLOBAL PROPERTY ICV_ENCODING_${name}_OBJECTS ${objects})
  set_property(GLOBAL PROPERTY ICV_ENCODING_${name}_EXPORTS ${ARG_EXPORTS})
  set_property(GLOBAL PROPERTY ICV_ENCODING_${name}_CODEC ${ARG_CODEC})
endfunction()

# A CMake target name for a pair: '%' is not allowed in one.
function(icv_module_id var from to)
  set(${var} "${from}_to_${to}" PARENT_SCOPE)
endfunction()

function(icv_encoding_property var name property)
  get_property(value GLOBAL PROPERTY ICV_ENCODING_${name}_${property})
  get_property(known GLOBAL PROPERTY ICV_ENCODING_${name}_TARGET SET)
  if(NOT known)
    message(FATAL_ERROR "no encoding ${name} is registered (icv_register_encoding)")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

function(icv_module_objects var from to)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "GENERIC" "TRANSLIT" "")
  icv_module_id(id ${from} ${to})
  get_property(libraries GLOBAL PROPERTY ICV_MODULE_${id}_LIBRARIES)
  if(NOT libraries)
    message(FATAL_ERROR "no module ${from}%${to} is registered (icv_add_module)")
  endif()
  if(NOT ARG_TRANSLIT)
    set(ARG_TRANSLIT icv_translit_default)
  endif()
  if(ARG_GENERIC)
    set(loop icv_default_binding)
  else()
    get_property(loop GLOBAL PROPERTY ICV_MODULE_${id}_LOOP)
  endif()
  set(objects "")
  foreach(library IN LISTS libraries ARG_TRANSLIT loop)
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()
  set(${var} ${objects} PARENT_SCOPE)
endfunction()

function(icv_module_variant target from to)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "GENERIC" "DIR;TRANSLIT" "")
  icv_module_id(id ${from} ${to})
  set(pass "")
  if(ARG_GENERIC)
    list(APPEND pass GENERIC)
  endif()
  if(ARG_TRANSLIT)
    list(APPEND pass TRANSLIT ${ARG_TRANSLIT})
  endif()
  icv_module_objects(objects ${from} ${to} ${pass})
  get_property(map GLOBAL PROPERTY ICV_MODULE_${id}_EXPORT_MAP)
  add_library(${target} MODULE ${objects})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${from}%${to}" PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_DIR}
    LINKER_LANGUAGE C)
  # -Bsymbolic: the module's own references to its exported descriptors and
  # entry points bind to its own definitions at link time, so a module
  # loaded after another with RTLD_GLOBAL still converts with its own
  # descriptors, tables and engine.
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${map} -Wl,-Bsymbolic
    -Wl,--as-needed ${ICV_NO_UNDEFINED} -Wl,-z,relro -Wl,-z,now)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# The object libraries of a module's own loop: icv_loop_<id> with the loop
# file and its plain sources, and icv_loop_<id>_<level> for each CPU level
# its sources name.
function(icv_loop_objects var id loop)
  set(plain ${PROJECT_SOURCE_DIR}/modules/${loop})
  set(levels "")
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "^([^@]+)@(.+)$")
      list(APPEND plain ${PROJECT_SOURCE_DIR}/modules/${source})
      continue()
    endif()
    set(level ${CMAKE_MATCH_2})
    if(NOT DEFINED ICV_CPU_LEVEL_OPTIONS_${level})
      message(FATAL_ERROR "loop source ${source}: no CPU level ${level}")
    endif()
    if(ICV_CPU_LEVELS)
      list(APPEND levels ${level})
      list(APPEND sources_${level} ${PROJECT_SOURCE_DIR}/modules/${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES levels)
  icv_object_library(icv_loop_${id} ${plain})
  set(libraries icv_loop_${id})
  foreach(level IN LISTS levels)
    icv_object_library(icv_loop_${id}_${level} ${sources_${level}})
    target_compile_options(icv_loop_${id}_${level} PRIVATE ${ICV_CPU_LEVEL_OPTIONS_${level}})
    list(APPEND libraries icv_loop_${id}_${level})
  endforeach()
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()

# What the harnesses know of a module's loop: the CPU levels above the
# baseline it has kernels for, those its sources are compiled for and those
# named in <levels>, in the order of ICV_CPU_LEVELS (none off x86-64); and
# the id of the code it is made of.
function(icv_loop_facts levels_var id_var loop loop_id sources levels)
  foreach(source IN LISTS sources)
    if(source MATCHES "@(.+)$")
      list(APPEND levels ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(levels AND NOT loop)
    message(FATAL_ERROR "KERNEL_LEVELS without a LOOP")
  endif()
  set(known "")
  foreach(level IN LISTS levels)
    if(NOT DEFINED ICV_CPU_LEVEL_OPTIONS_${level})
      message(FATAL_ERROR "kernel level ${level}: no such CPU level")
    endif()
  endforeach()
  foreach(level IN LISTS ICV_CPU_LEVELS)
    if(level IN_LIST levels)
      list(APPEND known ${level})
    endif()
  endforeach()
  if(NOT loop_id)
    if(loop)
      set(loop_id ${loop})
    else()
      set(loop_id generic)
    endif()
  endif()
  set(${levels_var} "${known}" PARENT_SCOPE)
  set(${id_var} ${loop_id} PARENT_SCOPE)
endfunction()

function(icv_add_module from to)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "LOOP;LOOP_ID" "LOOP_SOURCES;KERNEL_LEVELS;REPLACE;FIXTURES")
  icv_module_id(id ${from} ${to})
  set(binding ${PROJECT_SOURCE_DIR}/modules/${from}%${to}.cpp)
  if(NOT EXISTS ${binding})
    message(FATAL_ERROR "module ${from}%${to} has no binding ${binding}")
  endif()

  icv_encoding_property(from_target ${from} TARGET)
  icv_encoding_property(to_target ${to} TARGET)
  icv_object_library(icv_binding_${id} ${binding})
  target_link_libraries(icv_binding_${id} PRIVATE icv_engine ${from_target} ${to_target})
  if(ARG_LOOP)
    icv_loop_objects(loop ${id} ${ARG_LOOP} ${ARG_LOOP_SOURCES})
    foreach(library IN LISTS loop)
      target_link_libraries(${library} PRIVATE icv_engine ${from_target} ${to_target})
    endforeach()
  elseif(ARG_LOOP_SOURCES)
    message(FATAL_ERROR "icv_add_module(${from} ${to}): LOOP_SOURCES without a LOOP")
  else()
    set(loop icv_default_binding)
  endif()
  icv_loop_facts(kernel_levels loop_id "${ARG_LOOP}" "${ARG_LOOP_ID}"
    "${ARG_LOOP_SOURCES}" "${ARG_KERNEL_LEVELS}")

  # Objects: the engine, the encodings' shared code, both encodings (each
  # object library once), the binding.
  icv_encoding_property(from_objects ${from} OBJECTS)
  icv_encoding_property(to_objects ${to} OBJECTS)
  set(libraries icv_engine icv_enc_common ${from_objects} ${to_objects})
  list(REMOVE_DUPLICATES libraries)
  list(LENGTH ARG_REPLACE n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "icv_add_module(${from} ${to}): REPLACE takes pairs <old> <new>")
  endif()
  while(ARG_REPLACE)
    list(POP_FRONT ARG_REPLACE old new)
    list(FIND libraries ${old} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "icv_add_module(${from} ${to}): ${old} is not among its objects")
    endif()
    list(REMOVE_AT libraries ${at})
    list(INSERT libraries ${at} ${new})
  endwhile()
  list(APPEND libraries icv_binding_${id})

  # Exports: the entry points, the engine, and what each encoding exports.
  icv_encoding_property(from_exports ${from} EXPORTS)
  icv_encoding_property(to_exports ${to} EXPORTS)
  set(exports ${ICV_ENTRY_POINT_EXPORTS} ${ICV_ENGINE_EXPORTS} ${from_exports} ${to_exports})
  list(REMOVE_DUPLICATES exports)
  list(JOIN exports ";\n    " lines)
  set(map ${CMAKE_BINARY_DIR}/exports/${id}.map)
  file(GENERATE OUTPUT ${map} CONTENT "{\n  global:\n    ${lines};\n  local:\n    *;\n};\n")

  set_property(GLOBAL APPEND PROPERTY ICV_MODULES "${from}%${to}")
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_LIBRARIES ${libraries})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_LOOP ${loop})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_KERNEL_LEVELS "${kernel_levels}")
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_LOOP_ID ${loop_id})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_EXPORT_MAP ${map})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_EXPORTS ${exports})
  set(fixtures "")
  foreach(f IN LISTS ARG_FIXTURES)
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR}/tests/fixtures)
    list(APPEND fixtures ${f})
  endforeach()
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_FIXTURES ${fixtures})

  icv_module_variant(icv_module_${id} ${from} ${to} DIR ${ICV_MODULE_BUILD_DIR})
  icv_module_variant(icv_module_generic_${id} ${from} ${to} GENERIC
    DIR ${CMAKE_BINARY_DIR}/lib/iconv-generic)
  install(TARGETS icv_module_${id} LIBRARY DESTINATION ${ICV_MODULE_INSTALL_DIR})
endfunction()

# The transliteration path is compiled into one small object, so that a test
# build can link the engine against a library of its own.
function(icv_translit_object name path)
  icv_object_library(${name} ${PROJECT_SOURCE_DIR}/generic_iconv/translit_loader.cpp)
  target_link_libraries(${name} PRIVATE icv_engine)
  target_compile_definitions(${name} PRIVATE ICV_TRANSLIT_PATH="${path}")
endfunction()
