# Reads package/architectures, the one statement of each architecture's
# names, by its column names. Included by the Windows toolchain files too,
# which CMake reads before the project and again for each compiler check.
set(RUECKGABE_ARCHITECTURES ${CMAKE_CURRENT_LIST_DIR}/../package/architectures)
cmake_path(NORMAL_PATH RUECKGABE_ARCHITECTURES)

# rueckgabe_architecture_lines(OUT): the table's lines, each field parted
# from the next by "|" alone, the column names first.
function(rueckgabe_architecture_lines out)
  file(STRINGS ${RUECKGABE_ARCHITECTURES} lines REGEX "^[^#]")
  set(rows)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE " *[|] *" "|" line "${line}")
    list(APPEND rows "${line}")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# rueckgabe_architecture_table(ROWS NAMES AT COLUMN): the rows, the column
# names and COLUMN's index among them.
function(rueckgabe_architecture_table rows_out names_out at_out column)
  rueckgabe_architecture_lines(rows)
  list(POP_FRONT rows names)
  string(REPLACE "|" ";" names "${names}")
  list(FIND names ${column} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${RUECKGABE_ARCHITECTURES} has no column ${column}")
  endif()
  set(${rows_out} "${rows}" PARENT_SCOPE)
  set(${names_out} "${names}" PARENT_SCOPE)
  set(${at_out} ${at} PARENT_SCOPE)
endfunction()

# rueckgabe_architecture(PREFIX COLUMN REGEX): sets PREFIX_<name> to each
# field of the first row whose COLUMN matches REGEX, and PREFIX_FOUND.
function(rueckgabe_architecture prefix column regex)
  rueckgabe_architecture_table(rows names at ${column})
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields ${at} field)
    if(field MATCHES "${regex}")
      foreach(name field IN ZIP_LISTS names fields)
        set(${prefix}_${name} "${field}" PARENT_SCOPE)
      endforeach()
      set(${prefix}_FOUND TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${prefix}_FOUND FALSE PARENT_SCOPE)
endfunction()

# rueckgabe_architecture_column(OUT COLUMN): COLUMN's fields, row by row.
function(rueckgabe_architecture_column out column)
  rueckgabe_architecture_table(rows names at ${column})
  set(fields)
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row ${at} field)
    list(APPEND fields "${field}")
  endforeach()
  set(${out} "${fields}" PARENT_SCOPE)
endfunction()
