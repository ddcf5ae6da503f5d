// What the EC view of the ARM64X image needs from the image itself, which a
// C runtime would otherwise bring: the hybrid (CHPE) metadata that the EC
// load configuration points to (load_config.cpp), the slots the loader fills
// with its routines for crossing between ARM64EC and x64 code, and the
// helper through which the linker's import thunks call.
//
// The metadata is IMAGE_ARM64EC_METADATA, version 1 (Wine's winnt.h has its
// layout): image-relative addresses, which only the assembler can write.
// The linker defines the tables it builds (the code map, the x64 entry
// ranges, the export redirections, the auxiliary import table); the slots
// are ours and start as zero.
#if !defined(_M_ARM64EC)
#error "the hybrid metadata belongs to the EC half of an ARM64X build"
#endif

// The slots lie in .00cfg, the section the loader writes control flow
// guard's check pointer into (load_config.cpp).
__asm__(R"(
    .section .00cfg, "dr"
    .p2align 3
    .globl __os_arm64x_dispatch_call_no_redirect
    .globl __os_arm64x_dispatch_ret
    .globl __os_arm64x_check_call
    .globl __os_arm64x_check_icall
    .globl __os_arm64x_check_icall_cfg
    .globl __os_arm64x_dispatch_fptr
__os_arm64x_dispatch_call_no_redirect: .xword 0
__os_arm64x_dispatch_ret: .xword 0
__os_arm64x_check_call: .xword 0
__os_arm64x_check_icall: .xword 0
__os_arm64x_check_icall_cfg: .xword 0
__os_arm64x_get_x64_information: .xword 0
__os_arm64x_set_x64_information: .xword 0
__os_arm64x_dispatch_fptr: .xword 0
__os_arm64x_helper0: .xword 0
__os_arm64x_helper1: .xword 0
__os_arm64x_helper2: .xword 0
__os_arm64x_helper3: .xword 0
__os_arm64x_helper4: .xword 0
__os_arm64x_helper5: .xword 0
__os_arm64x_helper6: .xword 0
__os_arm64x_helper7: .xword 0
__os_arm64x_helper8: .xword 0

    .section .rdata, "dr"
    .p2align 2
    .globl __chpe_metadata
__chpe_metadata:
    .word 1
    .rva __hybrid_code_map
    .word __hybrid_code_map_count
    .rva __x64_code_ranges_to_entry_points
    .rva __arm64x_redirection_metadata
    .rva __os_arm64x_dispatch_call_no_redirect
    .rva __os_arm64x_dispatch_ret
    .rva __os_arm64x_check_call
    .rva __os_arm64x_check_icall
    .rva __os_arm64x_check_icall_cfg
    .rva __arm64x_native_entrypoint
    .rva __hybrid_auxiliary_iat
    .word __x64_code_ranges_to_entry_points_count
    .word __arm64x_redirection_metadata_count
    .rva __os_arm64x_get_x64_information
    .rva __os_arm64x_set_x64_information
    .rva __arm64x_extra_rfe_table
    .word __arm64x_extra_rfe_table_size
    .rva __os_arm64x_dispatch_fptr
    .rva __hybrid_auxiliary_iat_copy
    .rva __os_arm64x_helper0
    .rva __os_arm64x_helper1
    .rva __os_arm64x_helper2
    .rva __os_arm64x_helper3
    .rva __os_arm64x_helper4
    .rva __os_arm64x_helper5
    .rva __os_arm64x_helper6
    .rva __os_arm64x_helper7
    .rva __os_arm64x_helper8
)");

// An import thunk holds the imported function's address in x11 and its exit
// thunk in x10 and jumps here. The loader's check returns in x11 what to
// call: the function itself when it is ARM64EC code, otherwise the exit
// thunk that enters the emulator; it keeps the argument registers.
__asm__(R"(
    .text
    .p2align 2
    .globl __icall_helper_arm64ec
    .def __icall_helper_arm64ec
    .scl 2
    .type 32
    .endef
    .seh_proc __icall_helper_arm64ec
__icall_helper_arm64ec:
    str x30, [sp, #-16]!
    .seh_save_reg_x x30, 16
    .seh_endprologue
    adrp x16, __os_arm64x_check_icall
    ldr x16, [x16, :lo12:__os_arm64x_check_icall]
    blr x16
    .seh_startepilogue
    ldr x30, [sp], #16
    .seh_save_reg_x x30, 16
    .seh_endepilogue
    br x11
    .seh_endproc
)");
