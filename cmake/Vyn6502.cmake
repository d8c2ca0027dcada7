# Assembling 6502 sources (test ROMs and test programs) with ca65/ld65 from cc65.
find_program(VYN_CA65 ca65)
find_program(VYN_LD65 ld65)

# vyn_add_6502(<target> OUTPUT <file> CONFIG <ld65 config> SOURCES <src>...)
# Builds <file> in the current binary dir; <target> is a custom target that
# tests can depend on. Include paths: the source dir of the caller.
function(vyn_add_6502 target)
  cmake_parse_arguments(A "" "OUTPUT;CONFIG" "SOURCES" ${ARGN})
  if(NOT VYN_CA65 OR NOT VYN_LD65)
    message(FATAL_ERROR "ca65/ld65 (Debian package cc65) are needed to build ${target}")
  endif()
  set(objs)
  # ca65 .include files of the source folder (sources include one another as
  # well): a change rebuilds every object.
  file(GLOB incs ${CMAKE_CURRENT_SOURCE_DIR}/*.inc ${CMAKE_CURRENT_SOURCE_DIR}/*.s)
  foreach(src ${A_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(stem ${src} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${VYN_CA65} --cpu 6502 -I ${CMAKE_CURRENT_SOURCE_DIR} -o ${obj} ${abs}
      DEPENDS ${abs} ${incs}
      IMPLICIT_DEPENDS ASM ${abs}
      COMMENT "ca65 ${src}")
    list(APPEND objs ${obj})
  endforeach()
  get_filename_component(cfg ${A_CONFIG} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${A_OUTPUT})
  add_custom_command(OUTPUT ${out}
    COMMAND ${VYN_LD65} -C ${cfg} -o ${out} ${objs}
    DEPENDS ${objs} ${cfg}
    COMMENT "ld65 ${A_OUTPUT}")
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
