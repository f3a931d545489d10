//! encoding_rs converting whole texts, behind a C interface.
//!
//! encoding_rs converts between a legacy encoding and UTF-8 or UTF-16 in
//! the machine's order, so the pairs it has are those with UTF-8 or
//! UTF-16LE on one side.  Its EUC-KR is the web's, which is CP949, so both
//! names map to it; the bench checks its output byte for byte against the
//! C library's before timing it.

use encoding_rs::{
    DecoderResult, EncoderResult, Encoding, EUC_KR, UTF_16BE, UTF_16LE, UTF_8,
};
use std::ffi::CStr;
use std::os::raw::{c_char, c_int};

pub struct Converter {
    way: Way,
}

enum Way {
    // Bytes of `enc` to UTF-8 or UTF-16LE; `sniff` takes a byte-order mark
    // as the signature it is.
    Decode { enc: &'static Encoding, to_utf16: bool, sniff: bool },
    // UTF-8 or UTF-16LE to bytes of `enc`.
    Encode { enc: &'static Encoding, from_utf16: bool },
}

fn legacy(name: &str) -> Option<&'static Encoding> {
    match name {
        "EUC-KR" | "CP949" => Some(EUC_KR),
        _ => None,
    }
}

fn source(name: &str) -> Option<(&'static Encoding, bool)> {
    match name {
        "UTF-8" => Some((UTF_8, false)),
        "UTF-16LE" => Some((UTF_16LE, false)),
        "UTF-16BE" => Some((UTF_16BE, false)),
        // Big-endian unless a mark says otherwise, as in the C library.
        "UTF-16" => Some((UTF_16BE, true)),
        _ => legacy(name).map(|e| (e, false)),
    }
}

fn way(from: &str, to: &str) -> Option<Way> {
    if to == "UTF-8" || (to == "UTF-16LE" && cfg!(target_endian = "little")) {
        let (enc, sniff) = source(from)?;
        return Some(Way::Decode { enc, to_utf16: to != "UTF-8", sniff });
    }
    let enc = legacy(to)?;
    match from {
        "UTF-8" => Some(Way::Encode { enc, from_utf16: false }),
        "UTF-16LE" if cfg!(target_endian = "little") => Some(Way::Encode { enc, from_utf16: true }),
        _ => None,
    }
}

unsafe fn name<'a>(p: *const c_char) -> &'a str {
    CStr::from_ptr(p).to_str().unwrap_or("")
}

/// A converter from `from` to `to`, or null when encoding_rs lacks the pair.
#[no_mangle]
pub unsafe extern "C" fn icv_rs_open(from: *const c_char, to: *const c_char) -> *mut Converter {
    match way(name(from), name(to)) {
        Some(way) => Box::into_raw(Box::new(Converter { way })),
        None => std::ptr::null_mut(),
    }
}

#[no_mangle]
pub unsafe extern "C" fn icv_rs_close(c: *mut Converter) {
    if !c.is_null() {
        drop(Box::from_raw(c));
    }
}

/// Converts `len` bytes at `src` as one whole text into `dst`: 0 when done,
/// -1 on malformed or unmappable input, -2 when the output is full, -3 for
/// UTF-16 buffers that are not aligned or of an odd length.
#[no_mangle]
pub unsafe extern "C" fn icv_rs_convert(
    c: *mut Converter,
    src: *const u8,
    len: usize,
    dst: *mut u8,
    room: usize,
    written: *mut usize,
) -> c_int {
    let src = std::slice::from_raw_parts(src, len);
    let dst = std::slice::from_raw_parts_mut(dst, room);
    let (code, n) = match (*c).way {
        Way::Decode { enc, to_utf16, sniff } => {
            let mut d = if sniff {
                enc.new_decoder()
            } else {
                enc.new_decoder_without_bom_handling()
            };
            if to_utf16 {
                match utf16_mut(dst) {
                    Some(out) => {
                        let (r, _, n) = d.decode_to_utf16_without_replacement(src, out, true);
                        (decoded(r), 2 * n)
                    }
                    None => (-3, 0),
                }
            } else {
                let (r, _, n) = d.decode_to_utf8_without_replacement(src, dst, true);
                (decoded(r), n)
            }
        }
        Way::Encode { enc, from_utf16 } => {
            let mut e = enc.new_encoder();
            if from_utf16 {
                match utf16(src) {
                    Some(text) => {
                        let (r, _, n) = e.encode_from_utf16_without_replacement(text, dst, true);
                        (encoded(r), n)
                    }
                    None => (-3, 0),
                }
            } else if Encoding::utf8_valid_up_to(src) != src.len() {
                (-1, 0)
            } else {
                let text = std::str::from_utf8_unchecked(src);
                let (r, _, n) = e.encode_from_utf8_without_replacement(text, dst, true);
                (encoded(r), n)
            }
        }
    };
    *written = n;
    code
}

fn decoded(r: DecoderResult) -> c_int {
    match r {
        DecoderResult::InputEmpty => 0,
        DecoderResult::OutputFull => -2,
        DecoderResult::Malformed(..) => -1,
    }
}

fn encoded(r: EncoderResult) -> c_int {
    match r {
        EncoderResult::InputEmpty => 0,
        EncoderResult::OutputFull => -2,
        EncoderResult::Unmappable(_) => -1,
    }
}

unsafe fn utf16(b: &[u8]) -> Option<&[u16]> {
    if b.as_ptr() as usize % 2 != 0 || b.len() % 2 != 0 {
        return None;
    }
    Some(std::slice::from_raw_parts(b.as_ptr() as *const u16, b.len() / 2))
}

unsafe fn utf16_mut(b: &mut [u8]) -> Option<&mut [u16]> {
    if b.as_ptr() as usize % 2 != 0 {
        return None;
    }
    Some(std::slice::from_raw_parts_mut(b.as_mut_ptr() as *mut u16, b.len() / 2))
}
