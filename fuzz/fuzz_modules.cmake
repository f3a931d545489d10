# fuzz_modules: every module registered with icv_add_module, built with the
# fuzzer's sanitizers and loaded with dlopen, the first input byte choosing
# among them.  The build writes the list of modules into the target
# (fuzz_module_list.inc, in icv_add_module's order) and, for the seed script
# fuzz/make_module_seeds.py, with the fixture file of each module's source.
# Built with the ASan and UBSan targets, not under MemorySanitizer.
if(NOT ICV_FUZZ)
  return()
endif()
get_property(fuzz_pairs GLOBAL PROPERTY ICV_MODULES)
set(fuzz_list "")
set(fuzz_seed_list "")
set(fuzz_module_targets "")
foreach(pair IN LISTS fuzz_pairs)
  string(REPLACE "%" ";" ends "${pair}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  icv_module_id(id ${from} ${to})
  get_property(loop GLOBAL PROPERTY ICV_MODULE_${id}_LOOP)
  icv_encoding_fixture(fixtures ${from})
  # The twin on the generic loop differs only for a module with its own loop.
  set(generic "")
  list(APPEND fuzz_module_targets icv_module_${id})
  if(NOT loop STREQUAL "icv_default_binding")
    set(generic "$<TARGET_FILE:icv_module_generic_${id}>")
    list(APPEND fuzz_module_targets icv_module_generic_${id})
  endif()
  string(APPEND fuzz_list
    "{\"${from}\", \"${to}\", \"$<TARGET_FILE:icv_module_${id}>\", \"${generic}\"},\n")
  string(APPEND fuzz_seed_list "${pair}\t${fixtures}\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzz_module_list.inc CONTENT "${fuzz_list}")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzz_modules.list CONTENT "${fuzz_seed_list}")

add_executable(fuzz_modules fuzz_modules.cpp ${PROJECT_SOURCE_DIR}/tests/reference/encoding_models.cpp)
target_include_directories(fuzz_modules PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/generic_iconv ${PROJECT_SOURCE_DIR}/tests/reference)
target_link_libraries(fuzz_modules PRIVATE icv_registry ${CMAKE_DL_LIBS})
target_link_options(fuzz_modules PRIVATE -fsanitize=fuzzer)
add_dependencies(fuzz_modules ${fuzz_module_targets})
