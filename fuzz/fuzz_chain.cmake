# fuzz_chain: libicv over the build's modules, which it loads by name from
# the build's module folder.
if(NOT ICV_FUZZ_MSAN)
  get_property(pairs GLOBAL PROPERTY ICV_MODULES)
  list(TRANSFORM pairs REPLACE "%" "_to_")
  list(TRANSFORM pairs PREPEND icv_module_)
  add_executable(fuzz_chain ${CMAKE_CURRENT_LIST_DIR}/fuzz_chain.cpp
    ${PROJECT_SOURCE_DIR}/tests/reference/encoding_models.cpp)
  target_include_directories(fuzz_chain PRIVATE ${PROJECT_SOURCE_DIR}/tests/reference)
  target_link_libraries(fuzz_chain PRIVATE icv icv_registry ${CMAKE_DL_LIBS})
  target_compile_definitions(fuzz_chain PRIVATE ICV_FUZZ_MODULE_DIR="${ICV_MODULE_BUILD_DIR}")
  target_link_options(fuzz_chain PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_chain ${pairs})
endif()
