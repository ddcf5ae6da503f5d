#[link(name = "rueckgabe")]
unsafe extern "system" {
    fn test(text: *const u8) -> *mut u8;
}

#[link(name = "oleaut32")]
unsafe extern "system" {
    fn SysStringByteLen(bstr: *mut u8) -> u32;
    fn SysFreeString(bstr: *mut u8);
}

/// Calls `test` with the text's bytes (Windows-1252, no NUL inside) and
/// returns the result's bytes, or None when storage ran out.
pub fn rueckgabe(text: &[u8]) -> Option<Vec<u8>> {
    let mut input = text.to_vec();
    input.push(0);
    unsafe {
        let result = test(input.as_ptr());
        if result.is_null() {
            return None;
        }
        let bytes = std::slice::from_raw_parts(result, SysStringByteLen(result) as usize).to_vec();
        SysFreeString(result);
        Some(bytes)
    }
}
