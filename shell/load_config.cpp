// The image's load configuration, which the loader reads for control flow
// guard. With no C runtime nobody else supplies one; without it lld sets the
// image's guard flag all the same and the loader finds no table to enforce.
//
// Laid out as IMAGE_LOAD_CONFIG_DIRECTORY32/64 of the PE format, up to the
// last field this image fills. The linker fills the guard fields through the
// symbols it defines; every other field stays zero: no security cookie (no
// function here needs one, and one would have to live in writable data, as
// the loader writes it), no SafeSEH table on x86 (the image is NO_SEH).
#include <cstddef>
#include <cstdint>

// Named, not anonymous: clang-cl names an anonymous namespace by a hash of
// the file's path, and the type's name would reach the PDB, whose hash is
// the DLL's debug ID.
namespace rueckgabe::image {

using word = std::uint16_t;
using dword = std::uint32_t;
using size = std::uintptr_t;  // ULONG_PTR: a DWORD on 32-bit, a ULONGLONG on 64-bit
using address = const void*;  // filled by a relocation against a linker symbol

struct load_config {
  dword Size{};
  dword TimeDateStamp{};
  word MajorVersion{};
  word MinorVersion{};
  dword GlobalFlagsClear{};
  dword GlobalFlagsSet{};
  dword CriticalSectionDefaultTimeout{};
  size DeCommitFreeBlockThreshold{};
  size DeCommitTotalFreeThreshold{};
  address LockPrefixTable{};
  size MaximumAllocationSize{};
  size VirtualMemoryThreshold{};
#if defined(_WIN64)
  size ProcessAffinityMask{};
  dword ProcessHeapFlags{};
#else
  dword ProcessHeapFlags{};
  size ProcessAffinityMask{};
#endif
  word CSDVersion{};
  word DependentLoadFlags{};
  address EditList{};
  address SecurityCookie{};
  address SEHandlerTable{};
  size SEHandlerCount{};
  address GuardCFCheckFunctionPointer{};
  address GuardCFDispatchFunctionPointer{};
  address GuardCFFunctionTable{};
  address GuardCFFunctionCount{};  // the linker's count is an absolute symbol
#if defined(_WIN64)
  // GuardFlags (a DWORD) and the first two WORDs of CodeIntegrity, which stay
  // zero. The linker's flags are an absolute symbol, and C++ can put a symbol
  // only into a pointer-wide field; the value is below 2^32 and the target is
  // little-endian, so the low half lands in GuardFlags.
  address GuardFlags{};
  dword CodeIntegrityCatalogOffset{};
  dword CodeIntegrityReserved{};
  address GuardAddressTakenIatEntryTable{};
  size GuardAddressTakenIatEntryCount{};
  address GuardLongJumpTargetTable{};
  address GuardLongJumpTargetCount{};
#if defined(RUECKGABE_ARM64X)
  // An ARM64X image's fields: the linker writes where its fixups of the EC
  // view are (the dynamic value relocation table's offset and section) and
  // copies the EC load configuration's hybrid metadata pointer into the
  // native one.
  address DynamicValueRelocTable{};
  address CHPEMetadataPointer{};
  address GuardRFFailureRoutine{};
  address GuardRFFailureRoutineFunctionPointer{};
  dword DynamicValueRelocTableOffset{};
  word DynamicValueRelocTableSection{};
  word Reserved2{};
#endif
#else
  address GuardFlags{};  // a DWORD, pointer-wide here
#endif
};

}  // namespace rueckgabe::image

using rueckgabe::image::load_config;

#if defined(RUECKGABE_ARM64X)
static_assert(offsetof(load_config, CHPEMetadataPointer) == 0xC8 &&
              offsetof(load_config, DynamicValueRelocTableSection) == 0xE4 && sizeof(load_config) == 0xE8);
#elif defined(_WIN64)
static_assert(offsetof(load_config, GuardCFCheckFunctionPointer) == 0x70 && offsetof(load_config, GuardFlags) == 0x90 &&
              offsetof(load_config, GuardLongJumpTargetCount) == 0xB8 && sizeof(load_config) == 0xC0);
#else
static_assert(offsetof(load_config, GuardCFCheckFunctionPointer) == 0x48 && offsetof(load_config, GuardFlags) == 0x58 &&
              sizeof(load_config) == 0x5C);
#endif

namespace {

// Instrumented indirect calls go through __guard_check_icall_fptr, with
// the target in a register (ECX, RCX, X15). On a system that enforces the
// guard the loader points it at its own check before any code here runs;
// elsewhere every target passes.
void check_nothing() {}

}  // namespace

// What the linker defines from the objects' guard records; the counts and
// flags are absolute symbols, their addresses the values.
extern "C" const unsigned char __guard_fids_table[];
extern "C" const unsigned char __guard_fids_count;
extern "C" const unsigned char __guard_flags;
#if defined(_WIN64)
extern "C" const unsigned char __guard_longjmp_table[];
extern "C" const unsigned char __guard_longjmp_count;
#endif
#if defined(_M_ARM64EC)
extern "C" const unsigned char __chpe_metadata[];  // arm64ec.cpp
#endif

// The loader rewrites it, in the section where it looks for it.
#if defined(_MSC_VER)
#pragma section(".00cfg", read)
#define RUECKGABE_GUARD_SECTION __declspec(allocate(".00cfg"))
#else
#define RUECKGABE_GUARD_SECTION __attribute__((section(".00cfg")))
#endif
extern "C" RUECKGABE_GUARD_SECTION constinit void (*const __guard_check_icall_fptr)() = check_nothing;

// Constant data with no initialiser to run: there is no C runtime to run one.
extern "C" constinit const load_config _load_config_used = {
    .Size = sizeof(load_config),
    .GuardCFCheckFunctionPointer = &__guard_check_icall_fptr,
    .GuardCFFunctionTable = __guard_fids_table,
    .GuardCFFunctionCount = &__guard_fids_count,
    .GuardFlags = &__guard_flags,
#if defined(_WIN64)
    .GuardLongJumpTargetTable = __guard_longjmp_table,
    .GuardLongJumpTargetCount = &__guard_longjmp_count,
#endif
#if defined(_M_ARM64EC)
    .CHPEMetadataPointer = __chpe_metadata,
#endif
};
