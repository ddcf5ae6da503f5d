// The Rust code of docs/calling.md, run under Wine: exact results for plain
// and high-half bytes.
#[path = "rueckgabe.rs"]
mod rueckgabe;

fn expected(text: &[u8]) -> Vec<u8> {
    let count = text.len() as u16 as i16;
    let mut want = text.to_vec();
    want.extend_from_slice(b" DLL R\xfcckgabewert ");
    want.extend(std::iter::repeat(b'#').take(count.max(0) as usize));
    want
}

fn main() {
    let cases: Vec<Vec<u8>> = vec![b"abc".to_vec(), vec![], vec![0x61, 0x80, 0xe4, 0xfc, 0xff], vec![0xa7; 40000]];
    for text in &cases {
        if rueckgabe::rueckgabe(text).as_deref() != Some(&expected(text)[..]) {
            println!("wrong result for {} bytes", text.len());
            std::process::exit(1);
        }
    }
    println!("rust: results exact");
}
