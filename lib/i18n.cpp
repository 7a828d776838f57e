#include "i18n.h"

// Plain loops only, no string function of the C library: see
// lib/CMakeLists.txt on the functions a run calls at start-up.

namespace {

// What va_arg reads for an argument. The types that default argument
// promotion turns into int (char, short and their unsigned kinds) and
// unsigned int are one kind: reading one as another is defined for the
// values these formats pass.
enum class arg_kind : unsigned char {
    unused,
    int_,
    long_,
    long_long,
    intmax,
    size,
    ptrdiff,
    double_,
    long_double,
    wint,
    string,
    wide_string,
    pointer,
};

enum class length_mod : unsigned char { none, hh, h, l, ll, big_l, j, z, t };

struct format_args {
    arg_kind kind[format_max_args];
    bool width[format_max_args];      // some directive for it has a width
    bool precision[format_max_args];  // some directive for it has a precision
    int count;                        // arguments 1 to count are used
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number at p, moving p past it; false when it is
// beyond limit.
bool read_number(const char *&p, int limit, int &value)
{
    value = 0;
    for (; is_digit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) {
            return false;
        }
    }
    return true;
}

// The argument kind that conversion c with length modifier len reads;
// unused for a conversion that cannot be checked or must not be used.
arg_kind kind_of(char c, length_mod len)
{
    switch (c) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        switch (len) {
        case length_mod::none:
        case length_mod::hh:
        case length_mod::h:
            return arg_kind::int_;
        case length_mod::l:
            return arg_kind::long_;
        case length_mod::ll:
        case length_mod::big_l:
            return arg_kind::long_long;
        case length_mod::j:
            return arg_kind::intmax;
        case length_mod::z:
            return arg_kind::size;
        case length_mod::t:
            return arg_kind::ptrdiff;
        }
        return arg_kind::unused;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (len == length_mod::none || len == length_mod::l) {
            return arg_kind::double_;
        }
        return len == length_mod::big_l || len == length_mod::ll ? arg_kind::long_double
                                                                 : arg_kind::unused;
    case 'c':
        return len == length_mod::none ? arg_kind::int_
               : len == length_mod::l  ? arg_kind::wint
                                       : arg_kind::unused;
    case 'C':
        return len == length_mod::none ? arg_kind::wint : arg_kind::unused;
    case 's':
        return len == length_mod::none ? arg_kind::string
               : len == length_mod::l  ? arg_kind::wide_string
                                       : arg_kind::unused;
    case 'S':
        return len == length_mod::none ? arg_kind::wide_string : arg_kind::unused;
    case 'p':
        return len == length_mod::none ? arg_kind::pointer : arg_kind::unused;
    default:
        // %n among them: it writes through its argument.
        return arg_kind::unused;
    }
}

length_mod read_length(const char *&p)
{
    switch (*p) {
    case 'h':
        ++p;
        if (*p == 'h') {
            ++p;
            return length_mod::hh;
        }
        return length_mod::h;
    case 'l':
        ++p;
        if (*p == 'l') {
            ++p;
            return length_mod::ll;
        }
        return length_mod::l;
    case 'q':
        ++p;
        return length_mod::ll;
    case 'L':
        ++p;
        return length_mod::big_l;
    case 'j':
        ++p;
        return length_mod::j;
    case 'z':
    case 'Z':
        ++p;
        return length_mod::z;
    case 't':
        ++p;
        return length_mod::t;
    default:
        return length_mod::none;
    }
}

// The state of one parse: which form of argument reference the format has
// chosen, and the next argument of the sequential form.
struct parse_state {
    format_args &args;
    bool positional;
    bool sequential;
    int next;
};

// The number of an "N$" at p, moving p past it; 0, with p unmoved, when
// there is none; -1 when its number is 0 or beyond format_max_args.
int read_position(const char *&p)
{
    const char *q = p;
    while (is_digit(*q)) {
        ++q;
    }
    if (q == p || *q != '$') {
        return 0;
    }
    int n = 0;
    const char *digits = p;
    p = q + 1;
    return read_number(digits, format_max_args, n) && n != 0 ? n : -1;
}

// The argument that an "N$" at p refers to, p moved past it; 0 when there is
// none, -1 when it cannot be, or when the format has used the sequential form.
int positional_reference(parse_state &st, const char *&p)
{
    const int n = read_position(p);
    if (n == 0) {
        return 0;
    }
    if (n < 0 || st.sequential) {
        return -1;
    }
    st.positional = true;
    return n;
}

// The next argument of the sequential form; -1 when the format has used the
// positional form or every argument there may be.
int sequential_reference(parse_state &st)
{
    if (st.positional || st.next >= format_max_args) {
        return -1;
    }
    st.sequential = true;
    return ++st.next;
}

bool record(format_args &args, int n, arg_kind kind)
{
    arg_kind &slot = args.kind[n - 1];
    if (slot != arg_kind::unused && slot != kind) {
        return false;
    }
    slot = kind;
    if (n > args.count) {
        args.count = n;
    }
    return true;
}

// A width or precision at p: a number, '*' or '*N$'. Sets given when there
// is one.
bool read_field(parse_state &st, const char *&p, bool &given)
{
    if (*p == '*') {
        ++p;
        given = true;
        int n = positional_reference(st, p);
        if (n == 0) {
            n = sequential_reference(st);
        }
        return n > 0 && record(st.args, n, arg_kind::int_);
    }
    if (is_digit(*p)) {
        given = true;
        int value = 0;
        return read_number(p, format_max_width, value);
    }
    return true;
}

bool is_flag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I';
}

// The directive at p, just past its '%': records the arguments it reads and
// moves p to its conversion character. False when it cannot be checked or
// must not be used.
bool parse_directive(parse_state &st, const char *&p)
{
    // Positional, the directive's own argument is named first; sequential,
    // it comes after the arguments of its '*' fields, so its number is taken
    // once they are.
    int n = positional_reference(st, p);
    if (n < 0) {
        return false;
    }
    while (is_flag(*p)) {
        ++p;
    }
    bool width = false;
    bool precision = false;
    if (!read_field(st, p, width)) {
        return false;
    }
    if (*p == '.') {
        ++p;
        precision = true;
        bool ignored = false;
        if (!read_field(st, p, ignored)) {
            return false;
        }
    }
    const length_mod len = read_length(p);
    const arg_kind kind = kind_of(*p, len);
    if (kind == arg_kind::unused) {
        return false;
    }
    if (n == 0) {
        n = sequential_reference(st);
    }
    if (n < 1 || !record(st.args, n, kind)) {
        return false;
    }
    st.args.width[n - 1] = st.args.width[n - 1] || width;
    st.args.precision[n - 1] = st.args.precision[n - 1] || precision;
    return true;
}

// The arguments that format reads, or false when it has a directive that
// cannot be checked or must not be used.
bool parse(const char *format, format_args &args)
{
    args = format_args{};
    parse_state st{args, false, false, 0};
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        if (*p != '%' && !parse_directive(st, p)) {
            return false;
        }
    }
    // printf cannot skip an argument it is not told the type of.
    for (int i = 0; i < args.count; ++i) {
        if (args.kind[i] == arg_kind::unused) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool format_matches(const char *original, const char *translation)
{
    format_args want;
    format_args got;
    if (!parse(original, want) || !parse(translation, got) || want.count != got.count) {
        return false;
    }
    for (int i = 0; i < want.count; ++i) {
        if (want.kind[i] != got.kind[i] || (got.width[i] && !want.width[i]) ||
            (got.precision[i] && !want.precision[i])) {
            return false;
        }
    }
    return true;
}

const char *checked_translation(const char *msgid)
{
    const char *translation = gettext(msgid);
    if (translation == msgid || format_matches(msgid, translation)) {
        return translation;
    }
    return msgid;
}
