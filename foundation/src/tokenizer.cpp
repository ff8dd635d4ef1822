// The tokenizer.
#include "vrn/tokenizer.h"

namespace vrn {

// Cuts a stored text into tokens, one per Next call, dropping the delimiter that ends each; "a,,b"
// split at "," gives "a", "" and "b".
Tokenizer::Tokenizer(const StringBase<char> &text, const StringBase<char> &delims)
    : delimiters(delims), rest(text)
{
}

StringBase<char> Tokenizer::Next()
{
    return Next(delimiters);
}

StringBase<char> Tokenizer::Next(const StringBase<char> &delims)
{
    const std::size_t at = rest.find_first_of(delims);
    StringBase<char> token;
    if (at == std::string::npos) {
        // The last token takes everything left, so later calls return empty text.
        token.swap(rest);
    } else {
        token = rest.substr(0, at);
        rest.erase(0, at + 1);
    }
    return token;
}

} // namespace vrn
