# ARM64X: one DLL holding native ARM64 code for native ARM64 processes and
# an ARM64EC view (native code with x64-compatible entry points) for ARM64EC
# ones, such as 64-bit Office on Windows on ARM. The arm64x row of
# package/architectures names the native half's triple (aarch64) and the
# link's and llvm-dlltool's machines; the EC half's objects are built for
# arm64ec and the link joins both (shell/, compose/). LLVM 22 is the first LLVM whose
# lld-link links such images and whose llvm-dlltool makes import libraries
# for both views, and Wine 8's headers fail for ARM64EC: both come from the
# Debian trixie root scripts/setup-trixie makes, whose tools run from the
# host through its own loader (opt/host/bin there).
set(RUECKGABE_TRIXIE_ROOT /var/cache/rueckgabe/trixie-root CACHE PATH "The trixie root with LLVM 22 (scripts/setup-trixie)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RUECKGABE_TRIXIE_ROOT)
# Without the root (scripts/setup was not run as root) the build is
# Debian 12's ARM64 one (the arm64 row) and builds nothing: its one test
# says why.
if(NOT EXISTS ${RUECKGABE_TRIXIE_ROOT}/opt/host/bin/.rueckgabe-ready)
  set(RUECKGABE_ARM64X_MISSING "no LLVM 22 root at ${RUECKGABE_TRIXIE_ROOT}: run scripts/setup as root")
  set(RUECKGABE_ARCH arm64)
  include(${CMAKE_CURRENT_LIST_DIR}/msvc-clang-cl.cmake)
  return()
endif()
set(RUECKGABE_LLVM_DIR ${RUECKGABE_TRIXIE_ROOT}/opt/host CACHE PATH "LLVM 22's tools, run from the trixie root")
set(RUECKGABE_WINE_INCLUDE ${RUECKGABE_TRIXIE_ROOT}/opt/wine-dev/usr/include/wine/wine)
# A resource's compiled form is the same for every machine, and llvm-rc
# looks for its preprocessor beside its own program, which from the root
# would be the loader: Debian 12's llvm-rc compiles the version resource.
set(RUECKGABE_RC_FROM_DEBIAN_LLVM ON)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-clang-cl.cmake)
set(RUECKGABE_ARM64X ON)
set(RUECKGABE_ARM64EC_TARGET arm64ec-pc-windows-msvc)
# The row's llvm-dlltool machine (arm64ec) makes import libraries with both
# views' symbols: the EC half's from the export list given with -d, the
# native half's from the same list given with -N.
