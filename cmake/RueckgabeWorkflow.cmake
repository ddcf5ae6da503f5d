# The workflow presets everything and release. Each preset's own workflow
# is its configure, build and test presets; but a workflow runs the steps of
# one configure preset, and these two span every preset: each configures a
# folder of its own whose build runs the script that does the work.
# everything runs scripts/test (every preset configured, built and tested,
# the style checks, a short benchmark run), release runs scripts/release.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source)
if(RUECKGABE_WORKFLOW STREQUAL "everything")
  set(script test)
elseif(RUECKGABE_WORKFLOW STREQUAL "release")
  set(script release)
else()
  message(FATAL_ERROR "RUECKGABE_WORKFLOW: no workflow '${RUECKGABE_WORKFLOW}' (everything, release)")
endif()
add_custom_target(
  ${RUECKGABE_WORKFLOW} ALL
  COMMAND ${source}/scripts/${script}
  WORKING_DIRECTORY ${source} USES_TERMINAL VERBATIM)
