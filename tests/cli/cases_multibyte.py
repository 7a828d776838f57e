"""The double-byte locales of East Asia: characters whose bytes decode to two
code points (BIG5-HKSCS, EUC-JISX0213), second bytes that are ASCII (BIG5,
GBK), four-byte characters and sequences the C library calls incomplete
(GB18030). The greeting and the version screen with author names rendered
from the fixture catalogs xv7 (BIG5-HKSCS), xv8 (EUC-JISX0213) and xv9 (the
other four)."""
from cli import Case
from cases_faults import CONVERSION
from cases_version import HEAD

# Python's codecs do not all map the two-code-point characters to their
# single codes as the C library does: those bytes are given here.
PAIRS = {"Ê̄": b"\x88\x62", "か゚": b"\xa4\xf7"}


def encoded(text, codec):
    out = b""
    while text:
        for pair, code in PAIRS.items():
            if text.startswith(pair):
                out += code
                text = text[len(pair):]
                break
        else:
            out += text[0].encode(codec)
            text = text[1:]
    return out


def written_by(first, second, third, fourth):
    return HEAD + f"Written by {first}, {second}, {third},\nand {fourth}.\n"


SCREENS = {
    "xv7": ("Ê̄，你好！",
            written_by("Orvo TandrelÊ̄ (Orvo Tandrel)",       # letter glued behind
                       "Ê̄ Kes Mirrowby",                     # bounded by a blank
                       "Ê̄Ilka Varnesse (Ilka Varnesse)",     # letter glued in front
                       "Ê̄（Dov Quillane）Ê̄")),               # full-width parentheses
    "xv8": ("か゚、こんにちは！",
            written_by("Orvo Tandrelか゚ (Orvo Tandrel)",
                       "か゚　Kes Mirrowby",                   # ideographic space
                       "か゚Ilka Varnesse (Ilka Varnesse)",
                       "ドヴ・クィラネか゚ (Dov Quillane)")),  # another script
    "xv9": ("世界，你好！",
            written_by("Orvo Tandrel中 (Orvo Tandrel)",
                       "（Kes Mirrowby）",
                       "伊爾卡 (Ilka Varnesse)",
                       "中Dov Quillane (Dov Quillane)")),
}

LOCALES = [
    ("zh_HK.BIG5-HKSCS", "big5hkscs", "xv7"),
    ("ja_JP.EUC-JISX0213", "euc_jisx0213", "xv8"),
    ("zh_TW.BIG5", "big5", "xv9"),
    ("zh_CN.GBK", "gbk", "xv9"),
    ("zh_CN.GB18030", "gb18030", "xv9"),
    ("ja_JP.EUC-JP", "euc_jp", "xv9"),
]

# Greetings given with -g, printed as they are: bytes that are one character
# each, whatever their code points.
GIVEN = {
    "zh_HK.BIG5-HKSCS": b"\x88\x62\x88\x64 \x88\x66",        # U+00CA U+0304, U+00CA U+030C, U+00CA
    "ja_JP.EUC-JISX0213": b"\xa4\xf7\xa4\xab\xa4\xf7",       # U+304B U+309A, U+304B, ...
    "zh_TW.BIG5": b"\xa4\x40\xa4\x61@a",                     # A4 '@', A4 'a', then '@' 'a'
    "zh_CN.GBK": b"\x81\x40\x81\x61",
    "zh_CN.GB18030": b"\x81\x30\x81\x30\x95\x32\x82\x36",    # U+0080, U+20000
    "ja_JP.EUC-JP": b"\x8f\xb0\xa1\xa4\xab",                 # three bytes, then two
}


def locale_cases(locale, codec, language):
    greeting, version = SCREENS[language]
    env = {"LANGUAGE": language}
    return [
        Case(f"{locale}: translated greeting", [], locale=locale, env=env,
             out=encoded(greeting + "\n", codec)),
        Case(f"{locale}: translated author names", ["--version"], locale=locale, env=env,
             out=encoded(version, codec)),
        Case(f"{locale}: untranslated version screen", ["--version"], locale=locale,
             out=written_by("Orvo Tandrel", "Kes Mirrowby", "Ilka Varnesse", "Dov Quillane")),
        Case(f"{locale}: greeting given", ["-g", GIVEN[locale]], locale=locale,
             out=GIVEN[locale] + b"\n"),
    ]


CASES = [
    *[c for locale, codec, language in LOCALES for c in locale_cases(locale, codec, language)],
    # 90 30 begins a four-byte character; at the end of the text it is none,
    # though the C library's conversion takes it for the end. (A LANGUAGE
    # without the C library's Chinese catalog keeps the reason in English.)
    Case("zh_CN.GB18030: greeting cut short", ["-g", b"a\x90\x30"], locale="zh_CN.GB18030",
         env={"LANGUAGE": "xv9"}, err=CONVERSION, status=1),
    Case("zh_CN.GB18030: greeting cut shorter", ["-g", b"a\x90"], locale="zh_CN.GB18030",
         env={"LANGUAGE": "xv9"}, err=CONVERSION, status=1),
    Case("zh_HK.BIG5-HKSCS: lead byte at the end", ["-g", b"\x88\x62\x88"],
         locale="zh_HK.BIG5-HKSCS", env={"LANGUAGE": "xv7"}, err=CONVERSION, status=1),
]
