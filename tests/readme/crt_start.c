/* The program start that the C runtime's own libraries hold on Windows and
 * that this machine lacks: the arguments from ucrtbase, then main, whose
 * status ends the process. Linked only by check_c_quick_start. */
int main(int argc, char** argv);
int* __cdecl __p___argc(void);
char*** __cdecl __p___argv(void);
int __cdecl _configure_narrow_argv(int mode);
__declspec(noreturn) void __cdecl exit(int status);

/* 1: the arguments split as the C runtime splits them for main. */
void mainCRTStartup(void) {
  _configure_narrow_argv(1);
  exit(main(*__p___argc(), *__p___argv()));
}
