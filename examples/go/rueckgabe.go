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
	bytes := unsafe.Slice((*byte)(unsafe.Pointer(result)), length)
	return append([]byte(nil), bytes...), nil
}
