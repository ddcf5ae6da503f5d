// The Node code of docs/calling.md, run under Wine: exact results for plain
// and high-half bytes.
const { rueckgabe } = require('./rueckgabe.js');

function expected(text) {
  const count = (text.length << 16) >> 16;  // the length held in 16 signed bits
  return Buffer.concat([text, Buffer.from(' DLL R\xfcckgabewert ', 'latin1'), Buffer.alloc(Math.max(count, 0), '#')]);
}

const cases = [Buffer.from('abc'), Buffer.alloc(0), Buffer.from([0x61, 0x80, 0xe4, 0xfc, 0xff]), Buffer.alloc(40000, 0xa7)];
for (const text of cases) {
  if (!rueckgabe(text).equals(expected(text))) {
    console.log(`wrong result for ${text.length} bytes`);
    process.exit(1);
  }
}
console.log('node: results exact');
