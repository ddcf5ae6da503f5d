import ctypes
import os

# Python 3.8 and later look for a DLL neither in the current folder nor on
# PATH: load it by its full path (here: beside this file).
_folder = os.path.dirname(os.path.abspath(__file__))
_dll = ctypes.WinDLL(os.path.join(_folder, "rueckgabe.dll"))  # WinDLL: stdcall on 32-bit
_oleaut = ctypes.WinDLL("oleaut32")
_dll.test.argtypes, _dll.test.restype = [ctypes.c_char_p], ctypes.c_void_p
_oleaut.SysStringByteLen.argtypes, _oleaut.SysStringByteLen.restype = [ctypes.c_void_p], ctypes.c_uint
_oleaut.SysFreeString.argtypes, _oleaut.SysFreeString.restype = [ctypes.c_void_p], None


def rueckgabe(text: bytes) -> bytes:
    """Calls test with the text's bytes (Windows-1252, no NUL inside) and
    returns the result's bytes."""
    result = _dll.test(text)
    if not result:
        raise MemoryError("rueckgabe: storage ran out")
    try:
        return ctypes.string_at(result, _oleaut.SysStringByteLen(result))
    finally:
        _oleaut.SysFreeString(result)


if __name__ == "__main__":
    print(rueckgabe(b"abc").decode("cp1252"))  # abc DLL Rückgabewert ###
