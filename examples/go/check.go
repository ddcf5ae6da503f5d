// The Go code of docs/calling.md, run under Wine: exact results for plain
// and high-half bytes.
package main

import (
	"bytes"
	"fmt"
	"os"
)

func expected(text []byte) []byte {
	count := int16(uint16(len(text)))
	want := append(append([]byte(nil), text...), []byte(" DLL R\xfcckgabewert ")...)
	if count > 0 {
		want = append(want, bytes.Repeat([]byte("#"), int(count))...)
	}
	return want
}

func main() {
	cases := [][]byte{[]byte("abc"), {}, {0x61, 0x80, 0xe4, 0xfc, 0xff}, bytes.Repeat([]byte{0xa7}, 40000)}
	for _, text := range cases {
		got, err := Rueckgabe(text)
		if err != nil || !bytes.Equal(got, expected(text)) {
			fmt.Printf("wrong result for %d bytes: %v\n", len(text), err)
			os.Exit(1)
		}
	}
	fmt.Println("go: results exact")
}
