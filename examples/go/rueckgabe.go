package main

import (
	"errors"
	"runtime"
	"syscall"
	"unsafe"
)

var (
	rueckgabeDLL     = syscall.NewLazyDLL("rueckgabe.dll")
	oleaut32         = syscall.NewLazyDLL("oleaut32.dll")
	procTest         = rueckgabeDLL.NewProc("test")
	procSysStringLen = oleaut32.NewProc("SysStringByteLen")
	procSysFree      = oleaut32.NewProc("SysFreeString")
	kernel32         = syscall.NewLazyDLL("kernel32.dll")
	procMoveMemory   = kernel32.NewProc("RtlMoveMemory")
)

// Rueckgabe calls test with the text's bytes (Windows-1252, no NUL inside)
// and returns the result's bytes.
func Rueckgabe(text []byte) ([]byte, error) {
	input := append(append(make([]byte, 0, len(text)+1), text...), 0)
	result, _, _ := procTest.Call(uintptr(unsafe.Pointer(&input[0])))
	runtime.KeepAlive(input)
	if result == 0 {
		return nil, errors.New("rueckgabe: out of memory")
	}
	defer procSysFree.Call(result)
	length, _, _ := procSysStringLen.Call(result)
	// Copied by Windows: a uintptr made back into a Go pointer is what go vet
	// refuses. The result always holds the tag, so it is never empty.
	bytes := make([]byte, length)
	procMoveMemory.Call(uintptr(unsafe.Pointer(&bytes[0])), result, length)
	return bytes, nil
}
