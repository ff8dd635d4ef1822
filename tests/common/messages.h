// For the tests of programs that link the foundation: gives back the
// process-wide message state a case changes.
#ifndef PARVEX_TESTS_COMMON_MESSAGES_H
#define PARVEX_TESTS_COMMON_MESSAGES_H

#include <vrn>

#include <string>

namespace testcommon {

// The message registry's rows, the message search and the message prefix as
// they were when the object was made.
class MessagesKept {
public:
    MessagesKept()
        : rows_(vrn::MessageRegistry::Get()), search_(vrn::GetMessageSearch()),
          prefix_(vrn::GetMessagePrefix())
    {
    }
    ~MessagesKept()
    {
        vrn::MessageRegistry::Get() = rows_;
        vrn::SetMessageSearch(search_);
        vrn::SetMessagePrefix(prefix_.c_str());
    }
    MessagesKept(const MessagesKept &) = delete;
    MessagesKept &operator=(const MessagesKept &) = delete;

private:
    vrn::MessageRegistry rows_;
    vrn::MessageSearch search_;
    std::string prefix_;
};

} // namespace testcommon

#endif
