# The halves of the loops composed of per-encoding objects
# (kernels/loops/half_steps.h): each half compiled once per CPU level for
# all the modules that use it, not once per pair.
#
#   icv_add_half(<NAME> <decode|encode> <kernels header> [<definition>...]
#                [KERNELS <file>[@<level>]...])
#       Builds modules/half_step.cpp over the header (in kernels/<family>/,
#       defining half_kernel(); ICV_HALF_TRAITS names the encoding's traits)
#       for every level of ICV_CPU_LEVELS (the baseline alone where there
#       are none), as the function icv_half_<index>_<direction>_<level
#       number> of the object library of the same name, and records the
#       libraries and the name of the code ("half:<NAME>:<direction>") as
#       the encoding's halves.  KERNELS are sources in kernels/ the half
#       calls, compiled once (at <level>, where one is given, and only where
#       the level exists) into the object library
#       icv_half_<index>_<direction>_kernels[_<level>].
#
#   icv_share_halves(<NAME> <direction> <NAME>...)
#       Gives an encoding the halves of others (UTF-16: those of UTF-16LE and
#       UTF-16BE, whose kernels it runs after its byte-order mark).
#
#   The properties ICV_HALF_<NAME>_<direction>_LIBRARIES and
#   ICV_HALF_<NAME>_<direction>_CODE hold them for icv_add_module.

function(icv_add_half name direction header)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "KERNELS")
  icv_registry_field(index ${name} index)
  icv_encoding_property(own_objects ${name} OBJECTS)
  icv_registry_field(family ${name} family)
  icv_encoding_property(pivot_target UCS-4BE TARGET)
  icv_encoding_property(own_target ${name} TARGET)
  if(direction STREQUAL "decode")
    set(decode 1)
  elseif(direction STREQUAL "encode")
    set(decode 0)
  else()
    message(FATAL_ERROR "icv_add_half(${name}): no direction ${direction}")
  endif()
  set(levels ${ICV_CPU_LEVELS})
  if(NOT levels)
    set(levels baseline)
  endif()
  set(libraries "")
  set(number 0)
  foreach(level IN LISTS levels)
    set(target icv_half_${index}_${direction}_${number})
    icv_object_library(${target} ${PROJECT_SOURCE_DIR}/modules/half_step.cpp)
    target_compile_options(${target} PRIVATE ${ICV_CPU_LEVEL_OPTIONS_${level}}
      ${ICV_BULK_STEP_OPTIONS})
    target_compile_definitions(${target} PRIVATE ICV_BULK_LEVEL=${number}
      ICV_HALF_SYMBOL=${target} ICV_HALF_DECODE=${decode}
      "ICV_HALF_KERNELS_H=\"${header}\"" ICV_HALF_TRAITS=${index}_traits
      "ICV_HALF_TRAITS_H=\"${index}_traits.h\"" ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PRIVATE icv_engine ${pivot_target} ${own_objects})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/kernels
      ${PROJECT_SOURCE_DIR}/kernels/${family} ${PROJECT_SOURCE_DIR}/kernels/utf8
      ${PROJECT_SOURCE_DIR}/kernels/utf16 ${PROJECT_SOURCE_DIR}/kernels/pair
      ${PROJECT_SOURCE_DIR}/kernels/loops)
    list(APPEND libraries ${target})
    math(EXPR number "${number} + 1")
  endforeach()
  set(plain "")
  set(kernel_levels "")
  foreach(source IN LISTS ARG_KERNELS)
    set(level "")
    if(source MATCHES "^([^@]+)@(.+)$")
      set(source ${CMAKE_MATCH_1})
      set(level ${CMAKE_MATCH_2})
    endif()
    set(source ${PROJECT_SOURCE_DIR}/kernels/${source})
    if(NOT level)
      list(APPEND plain ${source})
    elseif(ICV_CPU_LEVELS)
      list(APPEND kernel_levels ${level})
      list(APPEND kernels_${level} ${source})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES kernel_levels)
  set(kernel_targets "")
  if(plain)
    set(target icv_half_${index}_${direction}_kernels)
    icv_object_library(${target} ${plain})
    list(APPEND kernel_targets ${target})
  endif()
  foreach(level IN LISTS kernel_levels)
    set(target icv_half_${index}_${direction}_kernels_${level})
    icv_object_library(${target} ${kernels_${level}})
    target_compile_options(${target} PRIVATE ${ICV_CPU_LEVEL_OPTIONS_${level}})
    list(APPEND kernel_targets ${target})
  endforeach()
  foreach(target IN LISTS kernel_targets)
    target_link_libraries(${target} PRIVATE icv_engine ${pivot_target} ${own_objects})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/kernels
      ${PROJECT_SOURCE_DIR}/kernels/${family})
  endforeach()
  list(APPEND libraries ${kernel_targets})
  set_property(GLOBAL APPEND PROPERTY ICV_HALF_${name}_${direction}_LIBRARIES ${libraries})
  set_property(GLOBAL APPEND PROPERTY ICV_HALF_${name}_${direction}_CODE "half:${name}:${direction}")
endfunction()

function(icv_share_halves name direction)
  foreach(other IN LISTS ARGN)
    foreach(what LIBRARIES CODE)
      get_property(value GLOBAL PROPERTY ICV_HALF_${other}_${direction}_${what})
      if(NOT value)
        message(FATAL_ERROR "icv_share_halves(${name}): ${other} has no ${direction} half")
      endif()
      set_property(GLOBAL APPEND PROPERTY ICV_HALF_${name}_${direction}_${what} ${value})
    endforeach()
  endforeach()
endfunction()
