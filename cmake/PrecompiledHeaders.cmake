# Most of a source file's compile time goes to the standard library's, Qt's and GoogleTest's
# headers. They are compiled once per build, into a few precompiled headers that every target
# reuses: one per family of targets that see the same macros of those libraries (GCC uses a
# precompiled header only where the macros it was made with are defined the same way).
#
#   standard       C++ libraries without Qt: the standard library
#   core           targets using Qt Core (and perhaps Qt Gui or Sql, whose headers are few)
#   widgets        targets using Qt Widgets
#   *-test         the same with GoogleTest (standard-test: test programs without Qt)
#
# A target's family follows from the libraries whose compile settings reach it. Qt Test is left
# out: it defines the test program's own folder as a macro, which differs in every program.

set(_kordel_precompiled_dir ${CMAKE_CURRENT_LIST_DIR}/precompiled)

# Makes the target that builds one family's precompiled header from HEADERS with LIBRARIES.
function(_kordel_precompiled_carrier family libraries headers)
  add_library(precompiled_${family} OBJECT ${_kordel_precompiled_dir}/Carrier.cpp)
  set_target_properties(precompiled_${family} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(precompiled_${family} PRIVATE ${libraries})
  list(TRANSFORM headers PREPEND ${_kordel_precompiled_dir}/)
  target_precompile_headers(precompiled_${family} PRIVATE ${headers})
endfunction()

# The libraries whose compile settings reach TARGET: those it links and, through them, what
# each passes on to its users (a static library's private links, $<LINK_ONLY:...>, pass on
# nothing to compile with).
function(_kordel_compile_closure target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue library)
    if(NOT library OR library MATCHES "^\\$<" OR library IN_LIST seen OR NOT TARGET ${library})
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(passed ${library} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND queue ${passed})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_kordel_precompiled_family target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(NOT type MATCHES "EXECUTABLE|LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY" OR target MATCHES "^precompiled_"
     OR disabled OR NOT sources MATCHES "\\.cpp" OR sources MATCHES "\\.c(;|$)")
    return()
  endif()
  _kordel_compile_closure(${target} closure)
  if("Qt6::Widgets" IN_LIST closure)
    set(family widgets)
  elseif("Qt6::Core" IN_LIST closure)
    set(family core)
  else()
    set(family standard)
  endif()
  if("GTest::gtest" IN_LIST closure)
    string(APPEND family -test)
  endif()
  # Qt makes all its users -fPIC. Without it, executables compile -fPIE and libraries -fPIC, and
  # GCC takes a precompiled header only with the setting it was made with: the standard family
  # serves libraries, the standard-test family test programs.
  if(family STREQUAL "standard" AND type STREQUAL "EXECUTABLE"
     OR family STREQUAL "standard-test" AND NOT type STREQUAL "EXECUTABLE")
    return()
  endif()
  set(${out} ${family} PARENT_SCOPE)
endfunction()

function(_kordel_targets_below directory out)
  get_directory_property(targets DIRECTORY ${directory} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirectories DIRECTORY ${directory} SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _kordel_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every target of the project the precompiled header of its family. Called once, after
# every target is defined.
function(kordel_precompile_headers)
  _kordel_precompiled_carrier(standard "" "Standard.h")
  _kordel_precompiled_carrier(core Qt6::Core "Core.h")
  _kordel_precompiled_carrier(widgets Qt6::Widgets "Widgets.h")
  if(TARGET GTest::gtest)
    _kordel_precompiled_carrier(standard-test GTest::gtest "Standard.h;Test.h")
    set_target_properties(precompiled_standard-test PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(precompiled_standard-test PRIVATE -fPIE)
    _kordel_precompiled_carrier(core-test "Qt6::Core;GTest::gtest" "Core.h;Test.h")
    _kordel_precompiled_carrier(widgets-test "Qt6::Widgets;GTest::gtest" "Widgets.h;Test.h")
  endif()
  _kordel_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    _kordel_precompiled_family(${target} family)
    if(family)
      target_precompile_headers(${target} REUSE_FROM precompiled_${family})
    endif()
  endforeach()
endfunction()
