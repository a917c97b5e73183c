# yv_emulador(<name> SOURCES ... LINKS <deliverables of its line> [EXTRA <internal libraries>])
# One receipt-printer emulator library libyv<name>.so.u64: a plug-in of the
# receipt-emulator driver carrying the IYRCB entry and the engine (linked
# whole), the library's own sources (its adapter and emul::esta_biblioteca())
# and the internal libraries it names (the journal, the adapter frame),
# exporting exactly the names of iyrcb.h.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/fiscal/drivers/serial_frame/exportas.cmake)

function(yv_emulador name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;EXTRA" ${ARGN})
  yv_library(${name} PLUGIN SOURCES ${A_SOURCES} LINKS ${A_LINKS})
  target_link_libraries(yv${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,yvemulentrada>" ${A_EXTRA})
  # The engine's date arithmetic comes with libyvrtclock, not on the line.
  set_target_properties(yv${name} PROPERTIES YV_SEM_RTCLOCK0 ON)
  yv_exportas(yv${name} ${CMAKE_SOURCE_DIR}/fiscal/emulators/entrada/iyrcb.exporta)
endfunction()

# yv_emulador_testes(<name> PREFIXO <p> [SOURCES ...] [LINKS ...] [STANDINS <targets>] [INCLUDES <dirs>]
#                    [LINKS_BIBLIOTECA ...])
# The two tests of an emulator library over makers' library stand-ins:
# <p>_adaptador_test, the adapter compiled with its sources (SOURCES) on
# the virtual clock, linking LINKS (by default the adapter frame's line),
# and <p>_test, the library libyv<name> loaded by file name over a state
# directory the set-up tool makes (linking LINKS_BIBLIOTECA too).
function(yv_emulador_testes name)
  cmake_parse_arguments(A "" "PREFIXO" "SOURCES;LINKS;STANDINS;INCLUDES;LINKS_BIBLIOTECA" ${ARGN})
  if(NOT A_LINKS)
    set(A_LINKS yvemulentrada yvemulquadro yvemulmotor yvfpengine yvrig yvlatin1 yvfpshared yvdynbind)
  endif()
  set(t ${A_PREFIXO}_adaptador_test)
  set(b ${A_PREFIXO}_test)
  yv_test(${t} SOURCES ${t}.cpp ${A_SOURCES} $<TARGET_OBJECTS:yvfakeclock> LINKS ${A_LINKS})
  yv_test(${b} SOURCES ${b}.cpp LINKS dl ${A_LINKS_BIBLIOTECA})
  if(YV_TESTS)
    target_include_directories(${t} PRIVATE ${A_INCLUDES})
    if(A_STANDINS)
      add_dependencies(${t} ${A_STANDINS})
    endif()
    target_include_directories(${b} PRIVATE ${A_INCLUDES} ${CMAKE_SOURCE_DIR}/fiscal/emulators/quadro)
    target_compile_definitions(${b} PRIVATE FPSETUP_EXE="$<TARGET_FILE:fpsetup>")
    target_link_libraries(${b} PRIVATE yviyrcb)
    add_dependencies(${b} yv${name} ${A_STANDINS} fpsetup)
  endif()
endfunction()
