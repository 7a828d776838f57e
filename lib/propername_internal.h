// What the tests and fuzz target of author-name rendering reach beyond its
// contract (propername.h).
#ifndef OSTREL_PROPERNAME_INTERNAL_H
#define OSTREL_PROPERNAME_INTERNAL_H

// The whole-word test of proper_name: whether string holds sub, without
// sub's leading and trailing white space, with no word character (a letter or
// digit of the locale) right before or after it.
bool mbsstr_trimmed_wordbounded(const char *string, const char *sub);

#endif
