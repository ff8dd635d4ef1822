// Splits a text at any character of a set of delimiters, one token at a time.
#ifndef VRN_TOKENIZER_H
#define VRN_TOKENIZER_H

#include "vrn/string.h"

namespace vrn {

// Consecutive delimiters give empty tokens; a delimiter at the very end gives no
// empty token after it.
class Tokenizer {
public:
    Tokenizer(const StringBase<char> &text, const StringBase<char> &delimiters);
    virtual ~Tokenizer() {}

    // The next token, split at the tokenizer's own delimiters.
    StringBase<char> Next();
    // The next token, split at the given delimiters for this call only.
    StringBase<char> Next(const StringBase<char> &delimiters);
    // Whether the whole text has been split.
    bool AtEnd() const { return rest.empty(); }

private:
    StringBase<char> delimiters;
    StringBase<char> rest;
};

} // namespace vrn

#endif
