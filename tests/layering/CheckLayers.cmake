# Fails when a C++ file under SOURCE_DIR includes a header of a folder it may not use. The folders are
# layered platform ← catalog ← playback ← library, account, together, recognition, updater ← session ← app ← ui:
# a file uses its own folder and the folders before it. The five middle folders are siblings and never use
# each other. Only ui draws: no other folder includes Qt Quick. app/main.cpp is the executable, which stands
# on all of them. The shared QML components (ui/components) never name the App singleton.
# Usage: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is not a folder: '${SOURCE_DIR}'")
endif()

set(rank_platform 0)
set(rank_catalog 1)
set(rank_playback 2)
set(rank_library 3)
set(rank_account 3)
set(rank_together 3)
set(rank_recognition 3)
set(rank_updater 3)
set(rank_session 4)
set(rank_app 5)
set(rank_ui 6)

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(problems "")
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(file STREQUAL "app/main.cpp")
    continue() # the executable, above every layer
  endif()
  if(file STREQUAL folder OR NOT DEFINED rank_${folder})
    list(APPEND problems "${file}: folder '${folder}' has no place in the layer order")
    continue()
  endif()
  if(NOT folder STREQUAL "ui")
    file(STRINGS "${SOURCE_DIR}/${file}" quick REGEX "^[ \t]*#[ \t]*include[ \t]*<(QtQuick/|QQuick)")
    if(quick)
      list(APPEND problems "${file} includes Qt Quick: only ui draws")
    endif()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue() # beside the including file
    endif()
    string(REGEX MATCH "^[^/]+" used "${header}")
    if(used STREQUAL folder OR NOT DEFINED rank_${used})
      continue()
    endif()
    if(NOT rank_${used} LESS rank_${folder})
      list(APPEND problems "${file} includes ${header}: ${folder} may not use ${used}")
    endif()
  endforeach()
endforeach()

# Shared components get their stores from the screen that uses them, never from the root.
file(GLOB components RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/ui/components/*.qml")
list(SORT components)
foreach(file IN LISTS components)
  file(STRINGS "${SOURCE_DIR}/${file}" reaches REGEX "(^|[^A-Za-z0-9_.])App\\.")
  list(FILTER reaches EXCLUDE REGEX "^[ \t]*//")
  if(reaches)
    list(APPEND problems "${file} reaches App: a shared component is handed its stores")
  endif()
endforeach()

list(LENGTH files checked)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
message(STATUS "layering kept in ${checked} files")
