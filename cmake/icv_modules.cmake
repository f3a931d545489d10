# How the family is put together: object libraries for the engine and for
# each encoding, and one function call per module.
#
#   icv_object_library(<target> <sources>...)
#       An OBJECT library compiled as module code (no exceptions, no RTTI).
#
#   icv_register_encoding(<target> [EXPORTS <symbol>...]
#                         [OBJECTS <object-library>...] [USES <NAME>...])
#       Called in an encoding's folder: makes the encoding of the folder's
#       row of encodings/registry.tsv (ICV_ENCODING, set by
#       encodings/CMakeLists.txt) known to icv_add_module under the name
#       modules use (the name in "<FROM>%<TO>.so").  <target> holds the
#       descriptor; OBJECTS are further object libraries every module of the
#       encoding links; USES names encodings whose objects (not exports) it
#       builds on.  EXPORTS are the symbols a module of this encoding exports
#       for it (default: <id>_desc for a target named icv_enc_<id>).  The
#       rest of what is known of it (its Python codec, its fixture file)
#       comes from its row.
#
#   icv_add_module(<FROM> <TO> [KERNELS <file>[@<level>]... OWN_LOOP <header>]
#                  [DECODE_KERNELS <file>[@<level>]...]
#                  [REPLACE <old> <new>]...)
#       Builds lib/iconv/<FROM>%<TO>.so from the engine, both encodings and
#       the binding and conversion call generated for the pair from
#       modules/pair_binding.cpp and modules/pair_loop.cpp over the two
#       encodings' traits (<index>_traits.h, index and family as in
#       encodings/registry.tsv; see encodings/encoding_traits.h), and, for
#       a module with a loop of its own, its twin on the engine's generic
#       loop in lib/iconv-generic/ (target icv_module_generic_<id>).  The loop is
#       that of the families (kernels/loops/<from family>_<to family>.h, where
#       there is one; else one composed of the families' halves,
#       kernels/<family>/<family>_halves.h, where both have them; else the
#       engine's), whose bulk step modules/pair_bulk.cpp builds once per
#       CPU level of ICV_CPU_LEVELS for the loop to choose one when the
#       module is loaded; or the pair's
#       own (OWN_LOOP, a header in kernels/ defining icv_own_loop_ops) with
#       its KERNELS (files in kernels/; one given as <file>@<level> is
#       compiled for that CPU level (see the levels below), and only where
#       the level exists, for the loop to choose at run time).  DECODE_KERNELS
#       are FROM's own kernels of its characters to UCS-4BE, declared in
#       kernels/<family>/<index>_ucs4be_kernel.h; a loop composed of halves
#       links them and decodes with them.  REPLACE links
#       the object library <new> in place of a registered <old>.  Every
#       module is registered with the module test harnesses, which run it
#       over the fixture file of FROM (tests/fixtures/<FROM>.py), and at
#       every CPU level above the baseline its kernels are built for (the
#       levels of KERNELS and DECODE_KERNELS, and all of them for a family's
#       or composed loop; tests/support/cpu_level.h).
#       Two facts about the loop tell the harnesses what a run can change:
#       those CPU levels, so only modules with kernels run again at the
#       lower levels; and the loop's id, the code it is made of (its own
#       loop, its family loop, or the families it is composed of; "generic"
#       for the engine's), so the thread test under TSan takes one module
#       per loop.  The global property ICV_MODULE_<id>_LEVEL_CODE names the
#       units of code a CPU level changes in the module (for a loop composed
#       of halves compiled once per level, e.g.
#       "half:UTF-16LE:decode;half:EUC-KR:encode"; unset, the pair's own
#       name): the lower-level runs take a module only where it brings a
#       name that no module registered before it brought at that level.
#
#   icv_module_objects(<var> <FROM> <TO> [TRANSLIT <object-library>] [GENERIC])
#       The object files of a registered module, to link it into a program
#       or into another build of the module (another transliteration path,
#       or the generic loop); with them, link icv_dense_indexes, the dense
#       indexes they read.
#
#   icv_module_variant(<target> <FROM> <TO> DIR <dir> [TRANSLIT <object-library>] [GENERIC])
#       Another build of a registered module, under its own file name in <dir>.
#
#   A pair whose source has a composition table (the registry's column
#   "compose") has a twin, lib/iconv/compose/<FROM>%<TO>.so: the same
#   module on the engine's generic loop, whose binding reads the source
#   with that table (icv_composition_<compose>, compose/).  libicv opens it
#   for a source name with //COMPOSE; the pair's own module stays as it is.
#   The twins are listed in the global property ICV_COMPOSE_MODULES.

# The CPU levels of x86-64 the specialised loops have kernels for, from the
# baseline every such machine runs up, and the compiler options of a loop
# source written for a level above it; elsewhere such sources are left out.
# The names are those kernels/loop_cpu_level.h reads from the environment
# variable ICV_CPU_LEVEL, which forces a lower level for the tests and the
# benchmark.
set(ICV_CPU_LEVEL_OPTIONS_sse2 "")
set(ICV_CPU_LEVEL_OPTIONS_x86-64-v3 -march=x86-64-v3)
set(ICV_CPU_LEVEL_OPTIONS_avx512-vbmi2 -march=x86-64-v4 -mavx512vbmi2)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ICV_CPU_LEVELS sse2 x86-64-v3 avx512-vbmi2)
  # The generated loops' bulk steps (modules/pair_bulk.cpp) at every level:
  # without MOVBE, whose byte-swapping loads and stores measured slower
  # there on a Xeon with AVX-512 (ISO-2022-KR -> UTF-8 at x86-64-v3: 574
  # MiB/s with it, 810 without, 720 at the SSE2 baseline).
  set(ICV_BULK_STEP_OPTIONS -mno-movbe)
else()
  set(ICV_CPU_LEVELS "")
  set(ICV_BULK_STEP_OPTIONS "")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/icv_halves.cmake)

set(ICV_ENTRY_POINT_EXPORTS
  _icv_open _icv_open_attr _icv_iconv _icv_close _icv_iconvstr _icv_iconvctl _lib_version)
set(ICV_ENGINE_EXPORTS _generic_iconv_open _generic_iconv _generic_iconv_close)

function(icv_object_library name)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE ${ICV_MODULE_CXX_FLAGS})
endfunction()

function(icv_register_encoding target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "EXPORTS;OBJECTS;USES")
  if(NOT ICV_ENCODING)
    message(FATAL_ERROR "icv_register_encoding(${target}) outside an encoding's folder")
  endif()
  set(name ${ICV_ENCODING})
  if(NOT ARG_EXPORTS)
    string(REGEX REPLACE "^icv_enc_" "" id "${target}")
    set(ARG_EXPORTS ${id}_desc)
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
  target_link_libraries(${target} PRIVATE icv_dense_indexes)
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

# One field of an encoding's row in encodings/registry.tsv (see
# cmake/icv_registry.cmake), by its column's name in lower case.
function(icv_registry_field var name field)
  string(TOUPPER ${field} column)
  icv_registry_column(value ${name} ${column})
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# The encodings of the registry, in its order.
function(icv_registry_names var)
  get_property(names GLOBAL PROPERTY ICV_ENCODINGS)
  set(${var} ${names} PARENT_SCOPE)
endfunction()

# The object libraries of a module's conversion call: icv_loop_<id> with the
# generated loop and the plain kernel sources, and icv_loop_<id>_<level> for
# each CPU level its kernels name, compiled with ICV_BULK_LEVEL set to the
# level's place in ICV_CPU_LEVELS.  Sources are in kernels/ unless absolute.
function(icv_loop_objects var id)
  set(plain ${PROJECT_SOURCE_DIR}/modules/pair_loop.cpp)
  set(levels "")
  foreach(source IN LISTS ARGN)
    set(level "")
    if(source MATCHES "^([^@]+)@(.+)$")
      set(source ${CMAKE_MATCH_1})
      set(level ${CMAKE_MATCH_2})
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${PROJECT_SOURCE_DIR}/kernels/${source})
    endif()
    if(NOT level)
      list(APPEND plain ${source})
      continue()
    endif()
    if(NOT DEFINED ICV_CPU_LEVEL_OPTIONS_${level})
      message(FATAL_ERROR "kernel ${source}: no CPU level ${level}")
    endif()
    if(ICV_CPU_LEVELS)
      list(APPEND levels ${level})
      list(APPEND sources_${level} ${source})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES levels)
  icv_object_library(icv_loop_${id} ${plain})
  set(libraries icv_loop_${id})
  foreach(level IN LISTS levels)
    list(FIND ICV_CPU_LEVELS ${level} number)
    icv_object_library(icv_loop_${id}_${level} ${sources_${level}})
    target_compile_options(icv_loop_${id}_${level} PRIVATE ${ICV_CPU_LEVEL_OPTIONS_${level}})
    target_compile_definitions(icv_loop_${id}_${level} PRIVATE ICV_BULK_LEVEL=${number})
    list(APPEND libraries icv_loop_${id}_${level})
  endforeach()
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()

# The compile definitions naming a pair's two encodings to the generated
# binding and loop (modules/pair_descs.h).
function(icv_pair_definitions var from to)
  set(defs "")
  foreach(side FROM TO)
    if(side STREQUAL FROM)
      set(name ${from})
    else()
      set(name ${to})
    endif()
    icv_registry_field(index ${name} index)
    icv_registry_field(bom ${name} bom)
    if(NOT bom MATCHES "^(-|drop|keep)$")
      message(FATAL_ERROR "registry row ${name}: bom is \"${bom}\", not drop, keep or -")
    endif()
    if(bom STREQUAL "-")
      set(bom none)
    endif()
    string(TOUPPER ${bom} bom)
    list(APPEND defs "ICV_${side}=${index}_traits" "ICV_${side}_TRAITS_H=\"${index}_traits.h\""
      ICV_${side}_BOM=ICV_BOM_${bom})
  endforeach()
  if(from STREQUAL to)
    list(APPEND defs ICV_IDENTITY=1)
  else()
    list(APPEND defs ICV_IDENTITY=0)
  endif()
  set(${var} ${defs} PARENT_SCOPE)
endfunction()

function(icv_add_module from to)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "OWN_LOOP" "KERNELS;DECODE_KERNELS;REPLACE")
  icv_module_id(id ${from} ${to})
  icv_encoding_property(from_target ${from} TARGET)
  icv_encoding_property(to_target ${to} TARGET)
  icv_pair_definitions(definitions ${from} ${to})
  icv_registry_field(from_family ${from} family)
  icv_registry_field(to_family ${to} family)
  set(family_loop ${from_family}_${to_family}.h)
  set(own_loop TRUE)
  set(loop_id generic)
  set(half_libraries "")
  set(level_code "")
  set(descriptor_only FALSE)
  if(ARG_OWN_LOOP)
    set(loop_id ${ARG_OWN_LOOP})
    list(APPEND definitions "ICV_OWN_LOOP=\"${ARG_OWN_LOOP}\"")
  elseif(ARG_KERNELS)
    message(FATAL_ERROR "icv_add_module(${from} ${to}): KERNELS without an OWN_LOOP")
  elseif(EXISTS ${PROJECT_SOURCE_DIR}/kernels/loops/${family_loop})
    set(loop_id ${family_loop})
    list(APPEND definitions "ICV_FAMILY_LOOP=\"${family_loop}\"")
  elseif(EXISTS ${PROJECT_SOURCE_DIR}/kernels/${from_family}/${from_family}_half_steps.h
         AND EXISTS ${PROJECT_SOURCE_DIR}/kernels/${to_family}/${to_family}_half_steps.h)
    # A loop composed of the two encodings' half objects (icv_halves.cmake).
    set(loop_id composed_steps_${from_family}_${to_family})
    get_property(half_libraries GLOBAL PROPERTY ICV_HALF_${from}_decode_LIBRARIES)
    get_property(to_half_libraries GLOBAL PROPERTY ICV_HALF_${to}_encode_LIBRARIES)
    get_property(from_code GLOBAL PROPERTY ICV_HALF_${from}_decode_CODE)
    get_property(to_code GLOBAL PROPERTY ICV_HALF_${to}_encode_CODE)
    if(NOT half_libraries OR NOT to_half_libraries)
      message(FATAL_ERROR "icv_add_module(${from} ${to}): no halves (icv_add_half)")
    endif()
    list(APPEND half_libraries ${to_half_libraries})
    set(level_code ${from_code} ${to_code})
    set(ARG_OWN_LOOP composed_steps.h)
    # Its loop reads the encodings' descriptors only: the halves hold the
    # tables, and a pair's own object stays cheap to compile.
    set(descriptor_only TRUE)
    list(APPEND definitions "ICV_OWN_LOOP=\"composed_steps.h\""
      "ICV_FROM_HALVES_H=\"${from_family}_half_steps.h\"" ICV_FROM_HALF=${from_family}_decode_steps
      "ICV_TO_HALVES_H=\"${to_family}_half_steps.h\"" ICV_TO_HALF=${to_family}_encode_steps)
  elseif(EXISTS ${PROJECT_SOURCE_DIR}/kernels/${from_family}/${from_family}_halves.h
         AND EXISTS ${PROJECT_SOURCE_DIR}/kernels/${to_family}/${to_family}_halves.h)
    # A loop composed of the source's and the target's halves.
    set(loop_id composed_${from_family}_${to_family})
    list(APPEND definitions "ICV_FAMILY_LOOP=\"composed.h\""
      "ICV_FROM_HALVES_H=\"${from_family}_halves.h\"" ICV_FROM_HALF=${from_family}_decode_half
      "ICV_TO_HALVES_H=\"${to_family}_halves.h\"" ICV_TO_HALF=${to_family}_encode_half)
    if(ARG_DECODE_KERNELS)
      icv_registry_field(from_index ${from} index)
      list(APPEND ARG_KERNELS ${ARG_DECODE_KERNELS})
      string(APPEND loop_id _${from_index}_kernels)
      list(APPEND definitions "ICV_FROM_DECODE_KERNEL_H=\"${from_index}_ucs4be_kernel.h\""
        "ICV_FROM_DECODE_BULK_H=\"${from_index}_ucs4be_bulk.h\"")
    endif()
  else()
    set(own_loop FALSE)
  endif()
  if(own_loop AND NOT ARG_OWN_LOOP)
    # The bulk step of the family's or composed loop, once per CPU level.
    set(bulk ${PROJECT_SOURCE_DIR}/modules/pair_bulk.cpp)
    set_source_files_properties(${bulk} PROPERTIES COMPILE_OPTIONS "${ICV_BULK_STEP_OPTIONS}")
    if(ICV_CPU_LEVELS)
      list(TRANSFORM ICV_CPU_LEVELS PREPEND ${bulk}@ OUTPUT_VARIABLE bulk)
    endif()
    list(APPEND ARG_KERNELS ${bulk})
  endif()
  icv_object_library(icv_binding_${id} ${PROJECT_SOURCE_DIR}/modules/pair_binding.cpp)
  if(own_loop)
    icv_loop_objects(loop ${id} ${ARG_KERNELS})
  else()
    set(loop "")
  endif()
  # UCS-4 is what every loop composed of two halves passes between them.
  icv_encoding_property(pivot_target UCS-4BE TARGET)
  foreach(library IN LISTS loop)
    target_include_directories(${library} PRIVATE
      $<TARGET_PROPERTY:${pivot_target},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  foreach(library IN LISTS loop ITEMS icv_binding_${id})
    target_link_libraries(${library} PRIVATE icv_engine ${from_target} ${to_target})
    target_compile_definitions(${library} PRIVATE ${definitions})
    target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/modules
      ${PROJECT_SOURCE_DIR}/kernels ${PROJECT_SOURCE_DIR}/kernels/pair
      ${PROJECT_SOURCE_DIR}/kernels/iso2022 ${PROJECT_SOURCE_DIR}/kernels/utf8
      ${PROJECT_SOURCE_DIR}/kernels/loops ${PROJECT_SOURCE_DIR}/kernels/${from_family}
      ${PROJECT_SOURCE_DIR}/kernels/${to_family} ${PROJECT_SOURCE_DIR}/kernels/utf16)
  endforeach()
  if(descriptor_only)
    target_compile_definitions(icv_loop_${id} PRIVATE ICV_TRAITS_DESCRIPTOR_ONLY)
  endif()
  # The halves' objects are shared by the modules: nothing of the pair's.
  list(APPEND loop ${half_libraries})
  list(REMOVE_DUPLICATES loop)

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
  if(NOT loop)
    set(loop icv_default_binding)
  endif()
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_LOOP ${loop})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_LOOP_ID ${loop_id})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_EXPORT_MAP ${map})
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_EXPORTS ${exports})
  # The CPU levels above the baseline the module's kernels are built for,
  # which the tests of its loop run at.
  set(kernel_levels "")
  foreach(source IN LISTS ARG_KERNELS)
    if(source MATCHES "@(.+)$")
      list(APPEND kernel_levels ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(half_libraries)
    set(kernel_levels ${ICV_CPU_LEVELS})
  endif()
  if(NOT ICV_CPU_LEVELS OR NOT own_loop)
    set(kernel_levels "")
  endif()
  list(REMOVE_DUPLICATES kernel_levels)
  if(ICV_CPU_LEVELS)
    list(GET ICV_CPU_LEVELS 0 baseline)
    list(REMOVE_ITEM kernel_levels ${baseline})
  endif()
  # In the order of ICV_CPU_LEVELS, as the harnesses list them.
  set(ordered "")
  foreach(level IN LISTS ICV_CPU_LEVELS)
    if(level IN_LIST kernel_levels)
      list(APPEND ordered ${level})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ICV_MODULE_${id}_KERNEL_LEVELS ${ordered})
  # What a lower CPU level changes in it: the halves' objects it links, which
  # other modules share (default: the pair's own code).
  if(level_code)
    set_property(GLOBAL PROPERTY ICV_MODULE_${id}_LEVEL_CODE ${level_code})
  endif()

  icv_module_variant(icv_module_${id} ${from} ${to} DIR ${ICV_MODULE_BUILD_DIR})
  # A module on the engine's loop is its own twin.
  if(own_loop)
    icv_module_variant(icv_module_generic_${id} ${from} ${to} GENERIC
      DIR ${CMAKE_BINARY_DIR}/lib/iconv-generic)
  endif()
  install(TARGETS icv_module_${id} LIBRARY DESTINATION ${ICV_MODULE_INSTALL_DIR})

  icv_registry_field(compose ${from} compose)
  if(NOT compose STREQUAL "-")
    icv_compose_twin(${from} ${to} ${compose} "${definitions}")
  endif()
endfunction()

# The twin of a registered pair that reads its source with the composition
# table <compose> (see above).
function(icv_compose_twin from to compose definitions)
  icv_module_id(id ${from} ${to})
  if(NOT TARGET icv_compose_${compose})
    message(FATAL_ERROR "${from}: no composition table ${compose} (compose/${compose}.cpp)")
  endif()
  set(binding icv_compose_binding_${id})
  icv_object_library(${binding} ${PROJECT_SOURCE_DIR}/modules/pair_binding.cpp)
  icv_encoding_property(from_target ${from} TARGET)
  icv_encoding_property(to_target ${to} TARGET)
  target_link_libraries(${binding} PRIVATE icv_engine icv_compose_${compose} ${from_target}
    ${to_target})
  target_compile_definitions(${binding} PRIVATE ${definitions} ICV_COMPOSE=${compose})
  target_include_directories(${binding} PRIVATE ${PROJECT_SOURCE_DIR}/modules)
  get_property(libraries GLOBAL PROPERTY ICV_MODULE_${id}_LIBRARIES)
  list(TRANSFORM libraries REPLACE "^icv_binding_${id}$" ${binding})
  set(objects "")
  foreach(library IN LISTS libraries ITEMS icv_compose_${compose} icv_translit_default
      icv_default_binding)
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()
  get_property(map GLOBAL PROPERTY ICV_MODULE_${id}_EXPORT_MAP)
  set(target icv_compose_module_${id})
  add_library(${target} MODULE ${objects})
  target_link_libraries(${target} PRIVATE icv_dense_indexes)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${from}%${to}" PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ICV_MODULE_BUILD_DIR}/compose
    LINKER_LANGUAGE C)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${map} -Wl,-Bsymbolic
    -Wl,--as-needed ${ICV_NO_UNDEFINED} -Wl,-z,relro -Wl,-z,now)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  install(TARGETS ${target} LIBRARY DESTINATION ${ICV_MODULE_INSTALL_DIR}/compose)
  set_property(GLOBAL APPEND PROPERTY ICV_COMPOSE_MODULES "${from}%${to}")
endfunction()

# The transliteration path is compiled into one small object, so that a test
# build can link the engine against a library of its own.
function(icv_translit_object name path)
  icv_object_library(${name} ${PROJECT_SOURCE_DIR}/generic_iconv/translit_loader.cpp)
  target_link_libraries(${name} PRIVATE icv_engine)
  target_compile_definitions(${name} PRIVATE ICV_TRANSLIT_PATH="${path}")
endfunction()
