# find_package(rueckgabe CONFIG) gives rueckgabe::rueckgabe: the DLL, its
# import library for this toolchain family, and the header.
get_filename_component(_rueckgabe_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET rueckgabe::rueckgabe)
  if(MSVC)
    set(_rueckgabe_implib "${_rueckgabe_prefix}/lib/rueckgabe.lib")
  else()
    set(_rueckgabe_implib "${_rueckgabe_prefix}/lib/librueckgabe.dll.a")
  endif()
  add_library(rueckgabe::rueckgabe SHARED IMPORTED)
  set_target_properties(rueckgabe::rueckgabe PROPERTIES
    IMPORTED_LOCATION "${_rueckgabe_prefix}/bin/rueckgabe.dll"
    IMPORTED_IMPLIB "${_rueckgabe_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_rueckgabe_prefix}/include"
    INTERFACE_LINK_LIBRARIES oleaut32)
  unset(_rueckgabe_implib)
endif()
unset(_rueckgabe_prefix)
