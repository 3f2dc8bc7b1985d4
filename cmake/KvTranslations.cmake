# Compiles translations/<base>_<lang>.ts into bin/translations/<base>_<lang>.qm,
# beside the executable, which is where the application looks from its
# working directory.
set(KV_QM_DIR ${CMAKE_BINARY_DIR}/bin/translations)

function(kv_compile_translations target)
  file(MAKE_DIRECTORY ${KV_QM_DIR})
  set(qm_files)
  foreach(ts ${ARGN})
    get_filename_component(name ${ts} NAME_WE)
    set(qm ${KV_QM_DIR}/${name}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND Qt5::lrelease -silent ${ts} -qm ${qm}
      DEPENDS ${ts}
      COMMENT "lrelease ${name}")
    list(APPEND qm_files ${qm})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${qm_files})
endfunction()
