# encoding_rs as a contender of bench_convert, when cargo and the crate are
# installed: the crate of this folder, copied into the build and built there
# offline against the distribution's registry (nothing is fetched).  Sets
# ICV_ENCODING_RS to the library's path, or to why it is skipped.
set(ICV_CARGO_REGISTRY /usr/share/cargo/registry CACHE PATH
    "The directory registry of Rust crates the encoding_rs bench builds against")
find_program(ICV_CARGO cargo)
file(GLOB encoding_rs_crates ${ICV_CARGO_REGISTRY}/encoding_rs-*)
if(NOT ICV_CARGO)
  set(ICV_ENCODING_RS "skipped: cargo not found")
elseif(NOT encoding_rs_crates)
  set(ICV_ENCODING_RS "skipped: encoding_rs crate not installed")
else()
  set(crate ${CMAKE_BINARY_DIR}/encoding_rs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/Cargo.toml ${crate}/Cargo.toml COPYONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lib.rs ${crate}/lib.rs COPYONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/cargo-config.toml.in ${crate}/.cargo/config.toml @ONLY)
  set(ICV_ENCODING_RS ${crate}/target/release/libicv_bench_encoding_rs.so)
  # A failed build leaves the rows skipped, with the reason, not the bench
  # unbuilt.
  add_custom_command(OUTPUT ${ICV_ENCODING_RS}
    COMMAND sh -c "rm -f '${ICV_ENCODING_RS}'; '${ICV_CARGO}' build --release --quiet --target-dir '${crate}/target' || echo 'warning: the encoding_rs bench did not build' >&2"
    WORKING_DIRECTORY ${crate}
    DEPENDS ${crate}/Cargo.toml ${crate}/lib.rs ${crate}/.cargo/config.toml
    COMMENT "Building the encoding_rs bench offline"
    VERBATIM)
  add_custom_target(bench_encoding_rs DEPENDS ${ICV_ENCODING_RS})
endif()
