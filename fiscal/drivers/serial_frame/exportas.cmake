# yv_exportas(<target> <list file>): the deliverable exports exactly the names
# of the list (one a line, '#' starts a comment) and nothing else: a version
# script hides the rest, and the link fails when a listed name is not
# defined. A test compares the built library's dynamic symbols with the list.
# The serial drivers carry the whole older frame and keep the entries their
# interface has this way.
include_guard(GLOBAL)

function(yv_exportas alvo lista)
  get_filename_component(lista ${lista} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lista})
  file(STRINGS ${lista} linhas)
  set(nomes "")
  foreach(l ${linhas})
    string(REGEX REPLACE "#.*" "" l "${l}")
    string(STRIP "${l}" l)
    if(NOT l STREQUAL "")
      string(APPEND nomes "    ${l};\n")
    endif()
  endforeach()
  set(script ${CMAKE_BINARY_DIR}/exportas/${alvo}.ver)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${nomes}  local: *;\n};\n")
  target_link_options(${alvo} PRIVATE -Wl,--version-script=${script} -Wl,--no-undefined-version)
  set_property(TARGET ${alvo} APPEND PROPERTY LINK_DEPENDS ${script})
  if(YV_TESTS)
    add_test(NAME ${alvo}_exportas
             COMMAND ${CMAKE_SOURCE_DIR}/fiscal/drivers/serial_frame/check_exportas.sh $<TARGET_FILE:${alvo}> ${lista})
  endif()
endfunction()
