const koffi = require('koffi');
const path = require('path');

// By its full path, beside this file: a bare name is looked for beside
// node.exe and in the current folder, not here.
const dll = koffi.load(path.join(__dirname, 'rueckgabe.dll'));
const oleaut = koffi.load('oleaut32.dll');
// The text goes in as bytes: koffi's 'str' would pass UTF-8.
const test = dll.func('__stdcall', 'test', 'void *', ['const uint8_t *']);
const byteLen = oleaut.func('__stdcall', 'SysStringByteLen', 'uint32', ['void *']);
const free = oleaut.func('__stdcall', 'SysFreeString', 'void', ['void *']);

// text: a Buffer of Windows-1252 bytes, no NUL inside; returns the result's bytes.
function rueckgabe(text) {
  const r = test(Buffer.concat([text, Buffer.from([0])]));
  if (r === null) throw new Error('rueckgabe: storage ran out');
  const bytes = Buffer.from(koffi.decode(r, 'uint8_t', byteLen(r)));
  free(r);
  return bytes;
}

module.exports = { rueckgabe };
