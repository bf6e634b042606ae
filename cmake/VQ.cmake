# vq_library(NAME <target> DEPS <targets...>)
# One static library per source folder; every .cpp/.h/.qrc in the folder (not below) belongs to it,
# so adding a class never needs a CMake edit.
function(vq_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# vq_test(NAME <target> LABEL <layer> DEPS <targets...>)
# One GoogleTest program per test folder, discovered test by test and labelled by layer.
function(vq_test target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE vqtestmain ${ARG_DEPS})
  # Test programs do not live beside constant.db: they are told where the built one is.
  add_dependencies(${target} constantdb)
  include(GoogleTest)
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "VQ_CONSTANT_DB=set:${VQ_CONSTANT_DB}"
    DISCOVERY_TIMEOUT 60)
endfunction()
